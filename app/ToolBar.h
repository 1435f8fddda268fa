#pragma once

#include <QList>
#include <QToolBar>

#include <utility>

class ImageList;
class QActionGroup;

// The toolbar tbToolBar: keyed buttons showing the images of an image list, an
// exclusive group of buttons, a ButtonClick and a MouseUp event.
class ToolBar : public QToolBar
{
    Q_OBJECT

public:
    enum class Style { Normal, Separator, Group };

    struct Button
    {
        QString key;
        QString toolTip;
        QString imageKey;
        Style style = Style::Normal;
        bool pressed = false;

        bool operator==(const Button &) const = default;
    };

    /// The buttons the toolbar starts with, in order from the left.
    static QList<Button> defaultButtons();

    ToolBar(const ImageList &images, QWidget *parent = nullptr);

    /// Replaces every button; the group's pressed button is kept where it still exists.
    void setButtons(const QList<Button> &buttons);
    QList<Button> buttons() const;

    /// The button of `key`, letter case ignored; null when there is none.
    QAction *button(const QString &key) const;
    /// 1 when the button is pressed, 0 otherwise.
    int value(const QString &key) const;
    /// Pressing a group button releases the others of its group.
    void setValue(const QString &key, int value);

    const ImageList &images() const { return m_images; }

    /// Shows the customise dialog, modal, over the toolbar's window.
    void Customize();

signals:
    void ButtonClick(const QString &key);
    /// 1 left, 2 right, 4 middle; raised after the release has been handled.
    void MouseUp(int button);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void emitMouseUp(const QMouseEvent &release);

    const ImageList &m_images;
    QList<Button> m_buttons;
    QList<QAction *> m_actions;
    QActionGroup *m_group = nullptr;
    std::pair<quint64, Qt::MouseButton> lastButtonRelease{0, Qt::NoButton};
};
