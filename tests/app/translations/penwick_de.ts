<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- A few texts in German, enough to see a translation take effect in the tests. -->
<TS version="2.1" language="de_DE">
<context>
    <name>frmMain</name>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;Open...</source>
        <translation>Ö&amp;ffnen...</translation>
    </message>
    <message>
        <source>Penwick Word Count</source>
        <translation>Penwick Wortzählung</translation>
    </message>
    <message numerus="yes">
        <source>There are: %n Words</source>
        <translation>
            <numerusform>Es ist: %n Wort</numerusform>
            <numerusform>Es sind: %n Wörter</numerusform>
        </translation>
    </message>
    <message>
        <source>Text Files (*.txt)</source>
        <translation>Textdateien (*.txt)</translation>
    </message>
</context>
<context>
    <name>ToolBar</name>
    <message>
        <source>Spell Check</source>
        <translation>Rechtschreibung</translation>
    </message>
</context>
<context>
    <name>platform::TextFile</name>
    <message>
        <source>Cannot open the file %1.
%2</source>
        <translation>Die Datei %1 lässt sich nicht öffnen.
%2</translation>
    </message>
    <message>
        <source>The file does not exist.</source>
        <translation>Es gibt sie nicht.</translation>
    </message>
</context>
</TS>
