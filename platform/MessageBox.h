#pragma once

#include <QString>

class QWidget;

namespace platform {

// A modal message box with no icon: a message with one OK button, or a question with
// Yes and No.
class MessageBox
{
public:
    virtual ~MessageBox() = default;
    /// Shows `text` under `title` and returns when the user has closed the box.
    virtual void show(const QString &text, const QString &title = QStringLiteral("Penwick")) = 0;
    /// Asks `text` under `title`; true for Yes. No, Escape and closing the box are No.
    virtual bool ask(const QString &text, const QString &title = QStringLiteral("Penwick")) = 0;
};

class QtMessageBox : public MessageBox
{
public:
    void show(const QString &text, const QString &title = QStringLiteral("Penwick")) override;
    bool ask(const QString &text, const QString &title = QStringLiteral("Penwick")) override;
};

} // namespace platform
