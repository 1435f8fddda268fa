#pragma once

#include <QWidget>

class QContextMenuEvent;
class QPlainTextEdit;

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
    void setText(const QString &text);
    qsizetype textLength() const;

    qsizetype selStart() const;
    qsizetype selLength() const;
    void setSelStart(qsizetype start);   // empties the selection, as a caret move does
    void setSelLength(qsizetype length); // from selStart on

    bool isReadOnly() const;
    void setReadOnly(bool readOnly);

    /// 0 left, 1 right, 2 centred; applies to every line.
    int alignment() const { return m_alignment; }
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

    /// The editing widget, for the services that deliver keys to it.
    QPlainTextEdit *editor() const { return m_editor; }

signals:
    void placeChanged();
    void insertingChanged(bool inserting);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    qsizetype toEnginePosition(qsizetype position) const;
    qsizetype fromEnginePosition(int position) const;
    void applyFont(const QFont &font);
    void applyColors();
    void showContextMenu(const QContextMenuEvent &request);

    QPlainTextEdit *m_editor;
    int m_alignment = 0;
    qint32 m_foreColor;
    qint32 m_backColor;
    double m_left = 0;
    double m_top = 0;
    double m_width = 0;
    double m_height = 0;
};
