#include "Printer.h"

#include "Error.h"

#include <QFontDatabase>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextLayout>

#include <memory>

namespace platform {

namespace {

const QString noPrinter = QStringLiteral("No printer is available. Set up a printer, then print again.");

// Lays the text out line by line, wrapping a line at the page width (at a word
// boundary where there is one) and starting a new page when one is full.
void layOut(QPainter &painter, QPrinter &printer, const QString &text)
{
    const QSizeF page = printer.pageLayout().paintRectPixels(printer.resolution()).size();
    const QFont font(painter.font(), &printer);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTabStopDistance(8 * QFontMetricsF(font, &printer).horizontalAdvance(u' '));

    qreal y = 0;
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            end = text.size();
        QString line = text.sliced(start, end - start);
        if (line.endsWith(u'\r'))
            line.chop(1);
        start = end + 1;

        QTextLayout layout(line, font, &printer);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine())
            row.setLineWidth(page.width());
        layout.endLayout();
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine row = layout.lineAt(i);
            if (y > 0 && y + row.height() > page.height()) {
                printer.newPage();
                y = 0;
            }
            row.draw(&painter, QPointF(0, y - row.y()));
            y += row.height();
        }
    }
}

} // namespace

void QtPrinter::print(const QString &text)
{
    std::unique_ptr<QPrinter> printer;
    if (m_pdfOutput.isEmpty()) {
        const QPrinterInfo destination = QPrinterInfo::defaultPrinter();
        if (destination.isNull())
            throw Error(noPrinter);
        printer = std::make_unique<QPrinter>(destination, QPrinter::HighResolution);
    } else {
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(m_pdfOutput);
    }
    printer->setDocName(QStringLiteral("Penwick"));

    QPainter painter;
    if (!painter.begin(printer.get()))
        throw Error(noPrinter);
    // The printer's own font for plain text, whatever the text area shows.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(10);
    painter.setFont(font);
    layOut(painter, *printer, text);
    if (!painter.end() || printer->printerState() == QPrinter::Error)
        throw Error(QStringLiteral("The text could not be printed: the printer reported an error."));
}

} // namespace platform
