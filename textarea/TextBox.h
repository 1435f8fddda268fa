#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QRectF>
#include <QStringView>
#include <QVariant>
#include <QWidget>

#include <functional>

#include "platform/Utf8Scan.h"

namespace textarea {
class TextDocument;
class TextView;
}

// The text area txtNotepad. Everything else reads and sets the text area through
// this class, so the editing engine behind it can be replaced.
//
// Its text, selection start and selection length count a line break as the two
// characters CR LF, whatever the engine keeps inside.
class TextBox : public QWidget
{
    Q_OBJECT

public:
    explicit TextBox(QWidget *parent = nullptr);

    QString text() const;
    /// Replaces the whole text as one undoable step. A valid `documentState` becomes the
    /// document's state with it (see documentState()).
    void setText(const QString &text, const QVariant &documentState = {});
    qsizetype textLength() const;
    /// The text in consecutive pieces, first to last, as text() would give it whole;
    /// stops when `put` returns false. True when every piece was taken.
    bool forEachPiece(const std::function<bool(QStringView)> &put) const;

    /// The document's text as it is kept, for Save, Print and Word Count: UTF-8 (an
    /// unpaired surrogate as three bytes) with each line break as it stands, in pieces
    /// first to last; stops when `put` returns false. True when every piece was taken.
    bool forEachStoredPiece(const std::function<bool(QByteArrayView utf8)> &put) const;
    /// Replaces the whole text, as one undoable step, by `length` bytes of `utf8` from
    /// `from` on (stored as forEachStoredPiece gives it; shared, not copied), each line
    /// break kept as it stands. Breaks typed or pasted from then on are `lineBreak`.
    /// `scan`, when the file's read made one of the bytes from `from` on, gives the
    /// pieces already counted.
    void loadStoredText(const QByteArray &utf8, qsizetype from, qsizetype length, const QString &lineBreak,
                        const platform::TextScan &scan = {}, const QVariant &documentState = {});
    /// What the text belongs to, as the program keeps it (its file and the file's format):
    /// a value the text area holds and hands back, and never looks into. A whole-text
    /// replacement given a state keeps the earlier one with its undo step: undoing it
    /// hands the earlier one back by documentStateRestored(), redoing it this one. Set
    /// here without an undo step.
    QVariant documentState() const;
    void setDocumentState(const QVariant &state);
    /// The line break that typed and pasted breaks become: "\r\n", "\n" or "\r".
    QString lineBreak() const;
    void setLineBreak(const QString &lineBreak);

    qsizetype selStart() const;
    qsizetype selLength() const;
    void setSelStart(qsizetype start);   // empties the selection, as a caret move does
    void setSelLength(qsizetype length); // from selStart on
    QString selectedText() const;        // with CR LF breaks, as text()

    bool isReadOnly() const;
    void setReadOnly(bool readOnly);

    /// 0 left, 1 right, 2 centred; applies to every line.
    int alignment() const;
    void setAlignment(int alignment);

    QString fontName() const;
    bool fontBold() const;
    bool fontItalic() const;
    float fontSize() const;
    bool fontStrikethru() const;
    bool fontUnderline() const;
    void setFontName(const QString &name);
    void setFontBold(bool bold);
    void setFontItalic(bool italic);
    void setFontSize(float points);
    void setFontStrikethru(bool strikethru);
    void setFontUnderline(bool underline);

    /// Colour values as in ColorValue: 0x00BBGGRR or a system colour.
    qint32 foreColor() const { return m_foreColor; }
    qint32 backColor() const { return m_backColor; }
    void setForeColor(qint32 color);
    void setBackColor(qint32 color);

    /// Place and size in twips within the window's client area. A negative width
    /// or height is refused with an error, as the window system refuses it.
    double Left() const { return m_left; }
    double Top() const { return m_top; }
    double Width() const { return m_width; }
    double Height() const { return m_height; }
    void setLeft(double twips);
    void setTop(double twips);
    void setWidth(double twips);
    void setHeight(double twips);

    /// The keyboard's Insert state: true while typing inserts, false in overwrite mode.
    bool isInserting() const;

    /// The widget that takes the key events: it has the focus while the text area has it.
    QWidget *inputWidget() const;

    /// What is on the screen: the font the text is drawn in, and its colours.
    QFont shownFont() const;
    QColor shownTextColor() const;
    QColor shownBackColor() const;
    /// Where lines are drawn, in this widget's coordinates: its width is the width
    /// lines wrap at.
    QRectF textRect() const;
    /// The lines now in view, top to bottom: the rectangle each one's characters
    /// cover, in this widget's coordinates.
    QList<QRectF> shownLines() const;

signals:
    void placeChanged();
    void insertingChanged(bool inserting);
    /// An undo or redo brought back the text of `state` (see documentState()).
    void documentStateRestored(const QVariant &state);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    qsizetype toStored(qsizetype crLfPosition) const;
    qsizetype fromStored(qsizetype position) const;
    void applyFont(const QFont &font);
    void applyColors();

    textarea::TextView *m_view;
    textarea::TextDocument *m_document;
    qint32 m_foreColor;
    qint32 m_backColor;
    double m_left = 0;
    double m_top = 0;
    double m_width = 0;
    double m_height = 0;
};
