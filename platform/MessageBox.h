#pragma once

#include <QString>

class QWidget;

namespace platform {

// A modal message box with one OK button and no icon.
class MessageBox
{
public:
    virtual ~MessageBox() = default;
    /// Shows `text` under `title` and returns when the user has closed the box.
    virtual void show(const QString &text, const QString &title = QStringLiteral("Penwick")) = 0;
};

class QtMessageBox : public MessageBox
{
public:
    void show(const QString &text, const QString &title = QStringLiteral("Penwick")) override;
};

} // namespace platform
