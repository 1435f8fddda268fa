#pragma once

#include <QObject>

class QString;
class QWidget;

// Makes a label or a locked text box a link: blue (0x00FF0000) and underlined, with the
// hand cursor, and a Click on a click of the left button inside it. It takes the
// keyboard focus too, shows it with a focus frame, and Enter or Space clicks it. Screen
// readers meet it as a link, whose Press action clicks it.
class Link : public QObject
{
    Q_OBJECT

public:
    /// Styles `control` as a link; the returned object belongs to it.
    static Link *make(QWidget *control);

signals:
    void Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit Link(QWidget *control);

    QWidget *m_control;
    QWidget *focusFrame;
};

/// Shrinks the control's font, a quarter point at a time, until `text` fits its width
/// on one line. The windows are laid out for a narrower font than most desktops have,
/// and a link must show its whole address.
void fitFontToWidth(QWidget *control, const QString &text);
