/*
 * Prints stored text page by page, on the default printer or into a PDF file. print opens the
 * device and the painter, layOut cuts the incoming pieces into lines, and PageLayout wraps each
 * line and draws its rows down the page. The painter needs its font before PageLayout is built,
 * which copies it then, and must stay active until the last line is drawn.
 */
#include "Printer.h"

#include "Error.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextLayout>

#include <cstring>
#include <memory>

namespace platform {

namespace {

const char *const noPrinter =
    QT_TRANSLATE_NOOP("platform::Printer", "No printer is available. Set up a printer, then print again.");

// Lays the text out line by line, wrapping a line at the page width (at a word
// boundary where there is one) and starting a new page when one is full.
class PageLayout
{
public:
    PageLayout(QPainter &painter, QPrinter &printer)
        : m_painter(painter),
          m_printer(printer),
          m_page(printer.pageLayout().paintRectPixels(printer.resolution()).size()),
          m_font(painter.font(), &printer)
    {
        m_option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        m_option.setTabStopDistance(8 * QFontMetricsF(m_font, &printer).horizontalAdvance(u' '));
    }

    void addLine(QByteArrayView stored)
    {
        QTextLayout layout(fromStored(stored), m_font, &m_printer);
        layout.setTextOption(m_option);
        layout.beginLayout();
        // The width set on a row decides how much text it takes, and so where the next one starts.
        // Empty text still gives one row, so a blank line keeps its height.
        for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine())
            row.setLineWidth(m_page.width());
        layout.endLayout();
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine row = layout.lineAt(i);
            // With a page height of 1000 and rows of 300, the fourth row would end at 1200 and
            // opens a new page. A row taller than the page is drawn at the top, without a blank
            // page before it.
            if (m_y > 0 && m_y + row.height() > m_page.height()) {
                m_printer.newPage();
                m_y = 0;
            }
            row.draw(&m_painter, QPointF(0, m_y - row.y()));
            m_y += row.height();
        }
    }

private:
    QPainter &m_painter;
    QPrinter &m_printer;
    const QSizeF m_page;
    const QFont m_font;
    QTextOption m_option;
    qreal m_y = 0;
};

// The first CR or LF at or after `from`, or the end.
qsizetype findBreak(QByteArrayView piece, qsizetype from)
{
    const char *const data = piece.data();
    const char *const end = data + piece.size();
    // The CR is sought only in front of the LF found, so a CR that turns up is the earlier break:
    // "ab\r\ncd" searched from 0 gives 2, not 3.
    const char *lf = static_cast<const char *>(std::memchr(data + from, '\n', size_t(end - data - from)));
    const char *cr = static_cast<const char *>(std::memchr(data + from, '\r', size_t((lf ? lf : end) - data - from)));
    return (cr ? cr : lf ? lf : end) - data;
}

// Hands each line of the text to `page`, a line that spans pieces gathered first.
void layOut(PageLayout &page, const StoredPieces &text)
{
    QByteArray gathered;
    bool afterCr = false; // a piece ended in a CR, whose LF may open the next
    text([&](QByteArrayView piece) {
        qsizetype at = 0;
        // An empty piece leaves the flag set, so a CR LF with such a piece between its halves
        // still counts as one break.
        if (afterCr && !piece.isEmpty()) {
            at = piece[0] == '\n' ? 1 : 0;
            afterCr = false;
        }
        while (at < piece.size()) {
            const qsizetype end = findBreak(piece, at);
            // No break in the rest of the piece: the views passed in are not kept, so the
            // unfinished line is copied until its end arrives.
            if (end == piece.size()) {
                gathered.append(piece.sliced(at));
                break;
            }
            if (gathered.isEmpty()) {
                page.addLine(piece.sliced(at, end - at));
            } else {
                gathered.append(piece.sliced(at, end - at));
                page.addLine(gathered);
                gathered.clear();
            }
            at = end + 1;
            if (piece[end] == '\r') {
                if (at == piece.size())
                    afterCr = true;
                else if (piece[at] == '\n')
                    ++at;
            }
        }
        return true;
    });
    // What follows the last break is a line as well, even when empty: "a\n" gives "a" and a blank
    // line.
    page.addLine(gathered);
}

} // namespace

void QtPrinter::print(const StoredPieces &text)
{
    std::unique_ptr<QPrinter> printer;
    if (m_pdfOutput.isEmpty()) {
        const QPrinterInfo destination = QPrinterInfo::defaultPrinter();
        if (destination.isNull())
            throw Error(QCoreApplication::translate("platform::Printer", noPrinter));
        printer = std::make_unique<QPrinter>(destination, QPrinter::HighResolution);
    } else {
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(m_pdfOutput);
    }
    printer->setDocName(QStringLiteral("Penwick"));

    // Declared after the printer, so that an exception destroys the painter first, while its
    // device still exists.
    QPainter painter;
    if (!painter.begin(printer.get()))
        throw Error(QCoreApplication::translate("platform::Printer", noPrinter));
    // The printer's own font for plain text, whatever the text area shows.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(10);
    painter.setFont(font);
    PageLayout page(painter, *printer);
    layOut(page, text);
    // end() completes the job, so the printer's state is read only after it.
    if (!painter.end() || printer->printerState() == QPrinter::Error)
        throw Error(QCoreApplication::translate("platform::Printer",
                                                "The text could not be printed: the printer reported an error."));
}

} // namespace platform
