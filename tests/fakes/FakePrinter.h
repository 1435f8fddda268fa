#pragma once

#include "platform/Printer.h"

#include <QStringList>

// Records every job. A test that wants the job really printed sets `device`, such as
// a QtPrinter into a PDF file, and the job goes on to it.
class FakePrinter : public platform::Printer
{
public:
    void print(const QString &text) override
    {
        printed.append(text);
        if (device)
            device->print(text);
    }

    QStringList printed;
    platform::Printer *device = nullptr;
};
