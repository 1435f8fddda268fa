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
};

void tst_MessageBox::showsTheTextAsItStands()
{
    // A file name may look like markup; the box must not take it as such.
    const QString text = u"Cannot open the file /tmp/<b>draft</b> & <i>.txt.\nThe file does not exist."_s;
    QString shown, title;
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

QTEST_MAIN(tst_MessageBox)
#include "tst_messagebox.moc"
