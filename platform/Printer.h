#pragma once

#include "StoredText.h"

#include <QString>

namespace platform {

// Prints texts.
class Printer
{
public:
    virtual ~Printer() = default;
    /// Prints the stored text of `text` as one job, a line at each line break (CR LF,
    /// a lone CR or a lone LF), its lines wrapped at the page width; an Error saying so
    /// when no printer is available.
    virtual void print(const StoredPieces &text) = 0;
};

// The desktop's default printer, in its default font, with no print dialog.
class QtPrinter : public Printer
{
public:
    /// Prints into a PDF file at `path` instead of on the printer.
    void setPdfOutput(const QString &path) { m_pdfOutput = path; }

    void print(const StoredPieces &text) override;

private:
    QString m_pdfOutput;
};

} // namespace platform
