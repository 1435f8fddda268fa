#pragma once

#include "platform/Printer.h"

#include <QStringList>

// Records every job. A test that wants the job really printed sets `device`, such as
// a QtPrinter into a PDF file, and the job goes on to it.
class FakePrinter : public platform::Printer
{
public:
    void print(const platform::StoredPieces &text) override
    {
        QByteArray stored;
        text([&](QByteArrayView piece) {
            stored += piece;
            return true;
        });
        printed.append(platform::fromStored(stored));
        if (device)
            device->print(text);
    }

    QStringList printed;
    platform::Printer *device = nullptr;
};
