<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>Application</name>
    <message>
        <source>An unexpected error occurred.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BasicCalc</name>
    <message>
        <source>Cant divide by zero.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The result is too large.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Display</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CustomizeToolbarDialog</name>
    <message>
        <source>Customize Toolbar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Available toolbar buttons</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Current toolbar buttons</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A&amp;vailable toolbar buttons:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>C&amp;urrent toolbar buttons:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Add -&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;- &amp;Remove</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move &amp;Up</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move &amp;Down</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>R&amp;eset</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Separator</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Form1</name>
    <message>
        <source>Penwick Help</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sorry, but the only way to get help is to e-mail me!</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>StatusBar</name>
    <message>
        <source>Penwick Version 2.00</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Insert</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shows wether insert is enabled or disabled</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Status Bar</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TextBox</name>
    <message>
        <source>Invalid property value.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Text</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ToolBar</name>
    <message>
        <source>New</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Print</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cut</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paste</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spell Check</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Align Left</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Center</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Align Right</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Toolbar</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>frmAbout</name>
    <message>
        <source>About Penwick</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;System Info...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Click here to go to the penwick website</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Penwick is a small, fast editor for plain-text files, with a calculator, a word count and a spell check. It is free: you may give it to anyone free of charge. Made by the Penwick developers.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Version 2.00</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>System Information Is Unavailable At This Time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The registry value &quot;%1&quot; has no end.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Contact address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Penwick icon</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>frmMain</name>
    <message>
        <source>Text Files (*.txt)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Batch Files (*.bat)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Web Page (*.htm*)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All files (*.*)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Text Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Web Page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Penwick - New Document</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Penwick - %1</source>
        <extracomment>The main window&apos;s caption; %1 is the path of the document&apos;s file.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Some characters of the text cannot be written in %1, so the file %2 was saved as UTF-8.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The spelling service is not running.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The spelling could not be checked. %1
The text is unchanged.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The spelling service gave no text back.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The spelling check stopped before the end of the text. %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>There are: %n Words</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>Penwick Word Count</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;New</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Open...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save &amp;As...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Print...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Undo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Delete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cu&amp;t</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Paste</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>S&amp;elect All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Read Only</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Insert Date and &amp;Time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>C&amp;heck spelling</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Toolbar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Status &amp;Bar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>F&amp;ormat</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Font &amp;Color</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Background Color...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Font...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Left Justified</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>C&amp;entered </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Right</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Tools</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Calculator</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Word Count</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Customize &amp;Toolbar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;About </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Penwick Website</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>colour</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file %1 was changed by another program after it was opened.</source>
        <extracomment>%1 is the path of the document&apos;s file.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>It is now a link to %1, and that is the file that would be overwritten.</source>
        <extracomment>Said of the document&apos;s file when a link now stands at its path; %1 is where the link leads.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Overwrite it?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Some characters of the text are unpaired surrogates, which %1 cannot hold, so they were written to the file %2 as U+FFFD, the replacement character.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The link belongs to another user, %1.</source>
        <extracomment>%1 is the name of the user who made the link.</extracomment>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>platform::Cancelled</name>
    <message>
        <source>Cancel was selected.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>platform::EnchantChecker</name>
    <message>
        <source>The word could not be added to the personal word list: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The spelling dictionary &quot;%1&quot; could not be opened%2</source>
        <extracomment>%2 is a colon and the spelling library&apos;s reason, or a full stop.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The spelling service could not be started.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No spelling dictionary is installed. Install one for your language (for English, the package hunspell-en-us) to check spelling.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>platform::KeyInjector</name>
    <message>
        <source>The keys &quot;%1&quot; cannot be typed: the keystroke text is not valid.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>platform::Launcher</name>
    <message>
        <source>No program was given to start.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The program &quot;%1&quot; could not be started.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>platform::Printer</name>
    <message>
        <source>No printer is available. Set up a printer, then print again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The text could not be printed: the printer reported an error.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>platform::SettingsStore</name>
    <message>
        <source>The settings could not be written to %1.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>platform::SpellingDialog</name>
    <message>
        <source>Spelling</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Dictionary:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not in dictionary:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Change &amp;to:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Suggestions:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Ignore Once</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>I&amp;gnore All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Add to Dictionary</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Change</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Change A&amp;ll</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cl&amp;ose</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Checking... %1%</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No suggestions.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>platform::SpellingService</name>
    <message>
        <source>The spelling service has no document open.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>platform::TextFile</name>
    <message>
        <source>Cannot open the file %1.
%2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot save the file %1.
%2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>UTF-8 with byte-order mark</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file does not exist.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>It is a folder, not a file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>It is not a plain file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>It is larger than 2 GB, more than the editor can hold.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You do not have permission to read it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There is not enough memory to read it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file was left as it was.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>It is a folder.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The folder %1 does not exist.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There is not enough memory to save it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You do not have permission to write it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not all of the text could be written; the disk may be full.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Another program changed it while it was being saved.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You do not have permission to open the folder %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Its old content could not be set aside in %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You do not have permission to write there.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Its old content could not be put back; it is kept in %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The folder %1 cannot be written.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file %1 was changed by another program after it was opened.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>It is a link to %1, which does not exist.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Another program is saving it. Try again when it is done.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Its new text is kept in %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Its old content is kept in %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Its old content is kept in %1, and the new text in %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A save was interrupted, and the record of which file it was cannot be read.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A save of the file %1 was interrupted, and the file is no longer there.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A save of the file %1 was interrupted, and the file now holds part of the new text and part of its old content.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The copy of its old content is damaged, so it cannot be put back.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You do not have permission to write it, so its old content cannot be put back.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Put the old content back into the file?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The old content of the file %1 could not be put back: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A save by an earlier version of Penwick was interrupted and left a copy of a file&apos;s old content, with no record of which file it was. It is kept in %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Saves by an earlier version of Penwick were interrupted and left copies of the old content of files, with no record of which files they were. They are kept in:
%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Its new text could not be set aside in %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>textarea::TextView</name>
    <message>
        <source>&amp;Undo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Redo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cu&amp;t</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Paste</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select All</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
