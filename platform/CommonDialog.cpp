#include "CommonDialog.h"

#include "ColorValue.h"
#include "Error.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QGroupBox>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace platform {

void CommonDialog::finish(bool accepted) const
{
    if (!accepted && CancelError)
        throw Cancelled();
}

void CommonDialog::ShowOpen() { finish(m_backend->showOpen(*this)); }
void CommonDialog::ShowSave() { finish(m_backend->showSave(*this)); }
void CommonDialog::ShowColor() { finish(m_backend->showColor(*this)); }
void CommonDialog::ShowFont() { finish(m_backend->showFont(*this)); }

QStringList nameFilters(const QString &filter)
{
    QStringList filters;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty() && parts[i + 1].isEmpty())
            continue;
        QString pattern = parts[i + 1];
        pattern.replace(QLatin1Char(';'), QLatin1Char(' '));
        // "*.*" means every file, also one whose name has no dot.
        if (pattern == QLatin1String("*.*"))
            pattern = u"*"_s;
        filters << parts[i] + u" ("_s + pattern + QLatin1Char(')');
    }
    return filters;
}

namespace {

bool showFileDialog(QWidget *parent, CommonDialog &dialog, QFileDialog::AcceptMode mode)
{
    QPointer<QFileDialog> box = new QFileDialog(parent, dialog.DialogTitle);
    box->setObjectName(mode == QFileDialog::AcceptOpen ? u"OpenDialog"_s
                                                       : u"SaveDialog"_s);
    box->setAttribute(Qt::WA_DeleteOnClose, false);
    // The system's own dialog, so that it behaves alike on every desktop and the
    // description texts show as they stand.
    box->setOption(QFileDialog::DontUseNativeDialog);
    box->setOption(QFileDialog::HideNameFilterDetails);
    // No question before an existing file is overwritten, no default extension.
    box->setOption(QFileDialog::DontConfirmOverwrite);
    box->setAcceptMode(mode);
    box->setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    const QStringList filters = nameFilters(dialog.Filter);
    box->setNameFilters(filters);
    if (dialog.FilterIndex >= 1 && dialog.FilterIndex <= filters.size())
        box->selectNameFilter(filters[dialog.FilterIndex - 1]);
    if (!dialog.FileName.isEmpty()) {
        const QFileInfo proposed(dialog.FileName);
        box->setDirectory(proposed.absolutePath());
        box->selectFile(proposed.fileName());
    }
    const bool accepted = box->exec() == QDialog::Accepted && box && !box->selectedFiles().isEmpty();
    if (accepted) {
        dialog.FileName = box->selectedFiles().constFirst();
        const qsizetype index = filters.indexOf(box->selectedNameFilter());
        if (index >= 0)
            dialog.FilterIndex = int(index) + 1;
    }
    delete box;
    return accepted;
}

} // namespace

bool QtDialogBackend::showOpen(CommonDialog &dialog)
{
    return showFileDialog(m_parent, dialog, QFileDialog::AcceptOpen);
}

bool QtDialogBackend::showSave(CommonDialog &dialog)
{
    return showFileDialog(m_parent, dialog, QFileDialog::AcceptSave);
}

bool QtDialogBackend::showColor(CommonDialog &dialog)
{
    QColorDialog box(m_parent);
    box.setObjectName(u"ColorDialog"_s);
    box.setWindowTitle(dialog.DialogTitle);
    box.setOption(QColorDialog::DontUseNativeDialog);
    // Flags 1: open with Color selected; otherwise the dialog starts from white.
    box.setCurrentColor((dialog.Flags & 1) ? ColorValue::toColor(dialog.Color, box.palette()) : QColor(Qt::white));
    if (box.exec() != QDialog::Accepted)
        return false;
    dialog.Color = ColorValue::fromColor(box.selectedColor());
    return true;
}

bool QtDialogBackend::showFont(CommonDialog &dialog)
{
    QFont initial;
    if (!dialog.FontName.isEmpty())
        initial.setFamily(dialog.FontName);
    if (dialog.FontSize > 0)
        initial.setPointSizeF(dialog.FontSize);
    initial.setBold(dialog.FontBold);
    initial.setItalic(dialog.FontItalic);

    QFontDialog box(initial, m_parent);
    box.setObjectName(u"FontDialog"_s);
    box.setWindowTitle(dialog.DialogTitle);
    QFontDialog::FontDialogOptions options = QFontDialog::DontUseNativeDialog;
    // Flags 1: only the fonts that suit the screen. Every font the desktop's font
    // configuration offers draws on the screen, scalable or bitmap alike, so this
    // asks for both kinds; the toolkit already leaves out its private families.
    if (dialog.Flags & 1)
        options |= QFontDialog::ScalableFonts | QFontDialog::NonScalableFonts;
    box.setOptions(options);
    box.setCurrentFont(initial);
    // Face, style and size only: the effects (strikeout, underline) are not offered,
    // so the group that holds their check boxes goes; the sample stays.
    for (QCheckBox *effect : box.findChildren<QCheckBox *>()) {
        if (auto *group = qobject_cast<QGroupBox *>(effect->parentWidget()))
            group->hide();
        effect->hide();
    }
    if (box.exec() != QDialog::Accepted)
        return false;
    const QFont chosen = box.selectedFont();
    dialog.FontName = chosen.family();
    dialog.FontBold = chosen.bold();
    dialog.FontItalic = chosen.italic();
    dialog.FontSize = float(chosen.pointSizeF());
    return true;
}

} // namespace platform
