/*
 * Checks the message and question boxes by opening them for real and answering them from a zero
 * timer queued beforehand. The call under test blocks in the box's event loop, the timer fires
 * there, copies what the box shows into locals and then clicks or presses a key. That ends the
 * loop, and the comparisons run after the call has returned. The question test runs once for each
 * row of its data function.
 */
#include "platform/MessageBox.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

// The real modal box, answered from inside its own event loop.
class tst_MessageBox : public QObject
{
    Q_OBJECT

private slots:
    void showsTheTextAsItStands();
    void asksWithYesAndNo_data();
    void asksWithYesAndNo();
};

void tst_MessageBox::showsTheTextAsItStands()
{
    // A file name may look like markup; the box must not take it as such.
    const QString text = u"Cannot open the file /tmp/<b>draft</b> & <i>.txt.\nThe file does not exist."_s;
    QString shown, title;
    // Queued before show() because show() does not return while the box is open; the captured
    // locals stay alive for the same reason.
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        title = box->windowTitle();
        auto *label = box->findChild<QLabel *>(u"qt_msgbox_label"_s);
        QVERIFY(label);
        // What the box shows, as a screen reader reads it.
        shown = QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name);
        box->button(QMessageBox::Ok)->click();
    });
    platform::QtMessageBox().show(text);
    QCOMPARE(title, u"Penwick"_s);
    QCOMPARE(shown, text);
}

void tst_MessageBox::asksWithYesAndNo_data()
{
    // A row gives either a button or a key. NoButton in the first column selects the key in the
    // second.
    QTest::addColumn<int>("button"); // clicked, or else
    QTest::addColumn<int>("key");    // pressed
    QTest::addColumn<bool>("yes");
    QTest::newRow("Yes") << int(QMessageBox::Yes) << 0 << true;
    QTest::newRow("No") << int(QMessageBox::No) << 0 << false;
    QTest::newRow("Enter: No is the default") << int(QMessageBox::NoButton) << int(Qt::Key_Return) << false;
    QTest::newRow("Escape") << int(QMessageBox::NoButton) << int(Qt::Key_Escape) << false;
}

void tst_MessageBox::asksWithYesAndNo()
{
    QFETCH(int, button);
    QFETCH(int, key);
    const QString text = u"The file /tmp/<b>a</b>.txt was changed by another program. Overwrite it?"_s;
    QString title, shown;
    QMessageBox::StandardButtons buttons;
    // Starts at a value the test does not expect, so the NoIcon comparison passes only if the
    // timer really read the box.
    QMessageBox::Icon icon = QMessageBox::Warning;
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        title = box->windowTitle();
        buttons = box->standardButtons();
        icon = box->icon();
        auto *label = box->findChild<QLabel *>(u"qt_msgbox_label"_s);
        QVERIFY(label);
        shown = QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name);
        // The key goes to the widget with the focus, as a user's would, and to the box itself if
        // nothing has it.
        if (button != QMessageBox::NoButton)
            box->button(QMessageBox::StandardButton(button))->click();
        else
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : box, Qt::Key(key));
    });
    const bool answer = platform::QtMessageBox().ask(text);
    QTEST(answer, "yes");
    QCOMPARE(title, u"Penwick"_s);
    QCOMPARE(shown, text);
    QCOMPARE(buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(icon, QMessageBox::NoIcon);
}

QTEST_MAIN(tst_MessageBox)
#include "tst_messagebox.moc"
