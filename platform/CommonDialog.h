#pragma once

#include <QString>

class QWidget;

namespace platform {

class CommonDialog;

// Shows the dialogs of a CommonDialog. On OK a backend writes the choice into the
// object's properties; on Cancel it leaves them as they were.
class DialogBackend
{
public:
    virtual ~DialogBackend() = default;
    /// Returns false when the user cancelled.
    virtual bool showOpen(CommonDialog &dialog) = 0;
    virtual bool showSave(CommonDialog &dialog) = 0;
    virtual bool showColor(CommonDialog &dialog) = 0;
    virtual bool showFont(CommonDialog &dialog) = 0;
};

// The dialog object: one object whose properties are kept from one use to the next.
class CommonDialog
{
public:
    explicit CommonDialog(DialogBackend &backend) : m_backend(&backend) {}

    QString DialogTitle;
    bool CancelError = false;
    QString Filter;          // description and pattern pairs separated by "|"
    int FilterIndex = 0;     // counted from 1
    QString FileName;
    int Flags = 0;
    qint32 Color = 0;        // 0x00BBGGRR
    QString FontName;
    bool FontBold = false;
    bool FontItalic = false;
    float FontSize = 0;
    bool FontStrikethru = false;
    bool FontUnderline = false;

    /// Each shows its dialog; Cancel throws Cancelled when CancelError is true and
    /// otherwise returns with the properties unchanged.
    void ShowOpen();
    void ShowSave();
    void ShowColor();
    void ShowFont();

private:
    void finish(bool accepted) const;

    DialogBackend *m_backend;
};

// The desktop's dialogs: QFileDialog, QColorDialog and QFontDialog over `parent`.
class QtDialogBackend : public DialogBackend
{
public:
    explicit QtDialogBackend(QWidget *parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget *parent) { m_parent = parent; }

    bool showOpen(CommonDialog &dialog) override;
    bool showSave(CommonDialog &dialog) override;
    bool showColor(CommonDialog &dialog) override;
    bool showFont(CommonDialog &dialog) override;

private:
    QWidget *m_parent;
};

/// The name filters of a "description|pattern|..." text in the toolkit's form
/// "description (pattern)"; a trailing "|" adds nothing, and "*.*" matches every file.
QStringList nameFilters(const QString &filter);

} // namespace platform
