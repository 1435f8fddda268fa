#include "BasicCalc.h"

#include "platform/AccessibleWindow.h"
#include "platform/LastGuard.h"
#include "platform/MessageBox.h"
#include "platform/Twips.h"
#include "platform/WindowLook.h"

#include <QCloseEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

struct ButtonPlace
{
    const char16_t *caption;
    int left;
    int top;
    int width;
};

// Command1 by index, in twips inside the client area; every button is 375 high.
constexpr std::array<ButtonPlace, BasicCalc::buttonCount> buttonPlaces{{
    {u"0", 120, 2640, 735},  {u"1", 120, 2160, 735},  {u"2", 960, 2160, 735},
    {u"3", 1800, 2160, 735}, {u"4", 120, 1680, 735},  {u"5", 960, 1680, 735},
    {u"6", 1800, 1680, 735}, {u"7", 120, 1200, 735},  {u"8", 960, 1200, 735},
    {u"9", 1800, 1200, 735}, {u".", 960, 2640, 735},  {u"=", 1800, 2640, 735},
    {u"/", 2640, 1200, 735}, {u"*", 2640, 1680, 735}, {u"+", 2640, 2160, 735},
    {u"-", 2640, 2640, 735}, {u"C", 120, 720, 3255},
}};
constexpr int buttonHeight = 375;

// The engine's messages, listed for translation: showMessage translates them.
constexpr const char *engineMessages[] = {
    QT_TRANSLATE_NOOP("BasicCalc", "Cant divide by zero."),
    QT_TRANSLATE_NOOP("BasicCalc", "The result is too large."),
};
static_assert(calculator::CalculatorEngine::divideByZeroMessage == std::string_view(engineMessages[0]));
static_assert(calculator::CalculatorEngine::tooLargeMessage == std::string_view(engineMessages[1]));

} // namespace

BasicCalc::BasicCalc(platform::MessageBox &messages)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                           | Qt::WindowCloseButtonHint)
    , messages(messages)
    , CalcDisPlay(new QLineEdit(this))
{
    const platform::Twips twips = platform::Twips::forScreen();
    setObjectName(u"BasicCalc"_s);
    setWindowTitle(u"Tallybox"_s);
    platform::exposeAsWindow(this);
    setWindowIcon(platform::applicationIcon());
    setFixedSize(twips.toPixels(QSizeF(3540, 3165)));

    CalcDisPlay->setObjectName(u"CalcDisPlay"_s);
    CalcDisPlay->setAccessibleName(tr("Display"));
    CalcDisPlay->setGeometry(twips.toPixels(120, 120, 3255, 375));
    CalcDisPlay->setReadOnly(true);
    CalcDisPlay->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    CalcDisPlay->setMaxLength(std::numeric_limits<int>::max());
    CalcDisPlay->setText(QString::fromStdString(engine.displayText()));
    CalcDisPlay->installEventFilter(this);

    for (int index = 0; index < buttonCount; ++index) {
        const ButtonPlace &place = buttonPlaces[index];
        QPushButton *button = new QPushButton(QString::fromUtf16(place.caption), this);
        button->setObjectName(u"Command1"_s);
        button->setProperty("index", index);
        button->setAutoDefault(false);
        button->setGeometry(twips.toPixels(place.left, place.top, place.width, buttonHeight));
        button->installEventFilter(this);
        // Under the last guard, so that no error unwinds through Qt's frames.
        connect(button, &QPushButton::clicked, this,
                platform::guarded(messages, [this, index] { Command1_Click(index); }));
        Command1[index] = button;
    }

    for (int index = 0; index + 1 < 16; ++index)
        setTabOrder(Command1[index], Command1[index + 1]);
    setTabOrder(Command1[15], CalcDisPlay);
    setTabOrder(CalcDisPlay, Command1[16]);
}

void BasicCalc::Form_load()
{
    // Runs from showEvent, so the window already counts as visible when the reset
    // moves the focus to "=".
    engine.ResetCalculator();
    KeyPreview = true;
}

void BasicCalc::Command1_Click(int Index)
{
    // Routed by caption, not by index.
    engine.PressKey(Command1[Index]->text().toStdString());
}

void BasicCalc::Form_KeyPress(int &KeyAscii)
{
    std::string key;
    switch (KeyAscii) {
    case '0': case '1': case '2': case '3': case '4':
    case '5': case '6': case '7': case '8': case '9':
        key = char(KeyAscii);
        break;
    case '.': case '+': case '-': case '*': case '/': case '=':
        key = char(KeyAscii);
        KeyAscii = 0;
        break;
    case '\r':
        key = "=";
        KeyAscii = 0;
        break;
    case 'C': case 'c':
        key = "C";
        break;
    default:
        KeyAscii = 0;
        return;
    }
    engine.PressKey(key);
}

// Key preview: a character key goes to Form_KeyPress before the focused control,
// which gets it only when Form_KeyPress leaves its code alone. Keys that type no
// character (Tab, arrows, Escape, Ctrl and Alt combinations) go their usual way.
bool BasicCalc::previewKey(QKeyEvent *event)
{
    if (!KeyPreview || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    const QString text = event->text();
    if (text.isEmpty() || (text.front() != u'\r' && !text.front().isPrint()))
        return false;
    int KeyAscii = text.size() == 1 ? text.front().unicode() : QChar::ReplacementCharacter;
    Form_KeyPress(KeyAscii);
    return KeyAscii == 0;
}

bool BasicCalc::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && previewKey(static_cast<QKeyEvent *>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

void BasicCalc::keyPressEvent(QKeyEvent *event)
{
    // A key the focused control left unhandled comes here too; preview only the keys
    // that the window receives itself, when no control has the focus.
    if (focusWidget() == nullptr && previewKey(event))
        return;
    QWidget::keyPressEvent(event);
}

void BasicCalc::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Showing an unloaded window loads it; showing an open one changes nothing.
    if (!loaded) {
        loaded = true;
        Form_load();
    }
}

void BasicCalc::closeEvent(QCloseEvent *event)
{
    loaded = false;
    QWidget::closeEvent(event);
}

void BasicCalc::setDisplayText(const std::string &text)
{
    CalcDisPlay->setText(QString::fromStdString(text));
}

void BasicCalc::showMessage(const std::string &text)
{
    messages.show(tr(text.c_str()), u"Penwick"_s);
}

void BasicCalc::focusEquals()
{
    Command1[equalsIndex]->setFocus(Qt::OtherFocusReason);
}
