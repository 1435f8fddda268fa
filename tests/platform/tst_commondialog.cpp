/*
 * Checks that a bar-separated filter text, read as pairs of description and pattern, becomes one
 * name filter per pair.
 */
#include "platform/CommonDialog.h"

#include <QTest>

using namespace Qt::StringLiterals;

// The "description|pattern|..." filter texts in the file dialog's own form.
class tst_CommonDialog : public QObject
{
    Q_OBJECT

private slots:
    void filterTextsBecomeNameFilters_data();
    void filterTextsBecomeNameFilters();
};

void tst_CommonDialog::filterTextsBecomeNameFilters_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("nameFilters");
    // The pattern is added in parentheses even when the description already shows it, and *.*
    // turns into *, which also matches names without a dot.
    QTest::newRow("open dialog")
        << u"Text Files (*.txt)|*.txt|Batch Files (*.bat)|*.bat|Web Page (*.htm*)|*.htm*|All files (*.*)|*.*"_s
        << QStringList{u"Text Files (*.txt) (*.txt)"_s, u"Batch Files (*.bat) (*.bat)"_s,
                       u"Web Page (*.htm*) (*.htm*)"_s, u"All files (*.*) (*)"_s};
    QTest::newRow("trailing bar adds nothing") << u"Text Files|*.txt*|Web Page|*.htm*|All Files|*.*|"_s
                                               << QStringList{u"Text Files (*.txt*)"_s, u"Web Page (*.htm*)"_s,
                                                              u"All Files (*)"_s};
    // The semicolon between patterns becomes a space, so *.png;*.jpg gives (*.png *.jpg).
    QTest::newRow("several patterns") << u"Pictures|*.png;*.jpg"_s << QStringList{u"Pictures (*.png *.jpg)"_s};
}

void tst_CommonDialog::filterTextsBecomeNameFilters()
{
    QFETCH(QString, filter);
    QTEST(platform::nameFilters(filter), "nameFilters");
}

QTEST_GUILESS_MAIN(tst_CommonDialog)
#include "tst_commondialog.moc"
