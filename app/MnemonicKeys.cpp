#include "MnemonicKeys.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include <array>

namespace {

// One key of the letter rows: the X key code of its place, the key the US layout gives it, the Russian letter.
struct KeyPlace {
    quint32 keyCode;
    int latin;
    int shiftedLatin;
    char16_t russian;
};

constexpr std::array<KeyPlace, 33> kPlaces { {
    { 24, Qt::Key_Q, Qt::Key_Q, u'Й' },
    { 25, Qt::Key_W, Qt::Key_W, u'Ц' },
    { 26, Qt::Key_E, Qt::Key_E, u'У' },
    { 27, Qt::Key_R, Qt::Key_R, u'К' },
    { 28, Qt::Key_T, Qt::Key_T, u'Е' },
    { 29, Qt::Key_Y, Qt::Key_Y, u'Н' },
    { 30, Qt::Key_U, Qt::Key_U, u'Г' },
    { 31, Qt::Key_I, Qt::Key_I, u'Ш' },
    { 32, Qt::Key_O, Qt::Key_O, u'Щ' },
    { 33, Qt::Key_P, Qt::Key_P, u'З' },
    { 34, Qt::Key_BracketLeft, Qt::Key_BraceLeft, u'Х' },
    { 35, Qt::Key_BracketRight, Qt::Key_BraceRight, u'Ъ' },
    { 38, Qt::Key_A, Qt::Key_A, u'Ф' },
    { 39, Qt::Key_S, Qt::Key_S, u'Ы' },
    { 40, Qt::Key_D, Qt::Key_D, u'В' },
    { 41, Qt::Key_F, Qt::Key_F, u'А' },
    { 42, Qt::Key_G, Qt::Key_G, u'П' },
    { 43, Qt::Key_H, Qt::Key_H, u'Р' },
    { 44, Qt::Key_J, Qt::Key_J, u'О' },
    { 45, Qt::Key_K, Qt::Key_K, u'Л' },
    { 46, Qt::Key_L, Qt::Key_L, u'Д' },
    { 47, Qt::Key_Semicolon, Qt::Key_Colon, u'Ж' },
    { 48, Qt::Key_Apostrophe, Qt::Key_QuoteDbl, u'Э' },
    { 49, Qt::Key_QuoteLeft, Qt::Key_AsciiTilde, u'Ё' },
    { 52, Qt::Key_Z, Qt::Key_Z, u'Я' },
    { 53, Qt::Key_X, Qt::Key_X, u'Ч' },
    { 54, Qt::Key_C, Qt::Key_C, u'С' },
    { 55, Qt::Key_V, Qt::Key_V, u'М' },
    { 56, Qt::Key_B, Qt::Key_B, u'И' },
    { 57, Qt::Key_N, Qt::Key_N, u'Т' },
    { 58, Qt::Key_M, Qt::Key_M, u'Ь' },
    { 59, Qt::Key_Comma, Qt::Key_Less, u'Б' },
    { 60, Qt::Key_Period, Qt::Key_Greater, u'Ю' },
} };

// The X key code of the key, where the platform gives one (X11 and Wayland both number keys as XKB does).
quint32 keyCodeOf(const QKeyEvent& key)
{
    const QString platform = QGuiApplication::platformName();
    const bool xkb = platform == u"xcb" || platform.startsWith(u"wayland");
    return xkb ? key.nativeScanCode() : 0;
}

// True when one of the widget's items (a menu's, a menu bar's) has key as its access key.
bool hasAccessKey(const QWidget& widget, int key)
{
    const QKeySequence wanted(Qt::AltModifier | Qt::Key(key));
    for (const QAction* action : widget.actions()) {
        if (action->isVisible() && !action->isSeparator() && QKeySequence::mnemonic(action->text()) == wanted)
            return true;
    }
    return false;
}

} // namespace

MnemonicKeys::MnemonicKeys(QObject* parent)
    : QObject(parent)
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

MnemonicKeys::~MnemonicKeys()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

char16_t MnemonicKeys::russianLetter(int key, quint32 keyCode)
{
    for (const KeyPlace& place : kPlaces) {
        if (keyCode != 0 ? place.keyCode == keyCode : place.latin == key || place.shiftedLatin == key)
            return place.russian;
    }
    return 0;
}

bool MnemonicKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    const auto& key = static_cast<const QKeyEvent&>(*event);
    if (&key == m_retry) {
        // The Russian letter found no shortcut either: it is not typed.
        m_bRetryUnused = true;
        return true;
    }
    if (key.modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
        return false;
    auto& widget = static_cast<QWidget&>(*watched);
    const char16_t letter = russianLetter(key.key(), keyCodeOf(key));
    if (qobject_cast<QMenu*>(&widget) || qobject_cast<QMenuBar*>(&widget))
        return inMenu(widget, key, letter);
    if (key.modifiers() & Qt::AltModifier)
        return withAlt(widget, key, letter);
    return false;
}

bool MnemonicKeys::inMenu(QWidget& menu, const QKeyEvent& key, char16_t letter)
{
    // An item whose access key the key gives as it is keeps it.
    if (letter == 0 || letter == key.key() || hasAccessKey(menu, key.key()) || !hasAccessKey(menu, letter))
        return false;
    QKeyEvent russian(QEvent::KeyPress, letter, key.modifiers(), QString(QChar(letter).toLower()));
    QCoreApplication::sendEvent(&menu, &russian);
    return true;
}

bool MnemonicKeys::withAlt(QWidget& receiver, const QKeyEvent& key, char16_t letter)
{
    // Keys without text (Alt+Backspace, Alt+arrows) keep their meaning.
    if (key.text().isEmpty() || !key.text().front().isPrint())
        return false;
    if (letter != 0 && letter != key.key()) {
        // Sent from here, a key press is first offered to the shortcuts (the menu bar's and the dialogs' access
        // keys among them), and comes back here only when none took it.
        QKeyEvent russian(QEvent::KeyPress, letter, key.modifiers(), QString(QChar(letter).toLower()),
            key.isAutoRepeat(), static_cast<quint16>(key.count()));
        m_retry = &russian;
        m_bRetryUnused = false;
        QCoreApplication::sendEvent(&receiver, &russian);
        m_retry = nullptr;
        if (!m_bRetryUnused)
            return true;
    }
    // Alt with a key that opens nothing types nothing either.
    return true;
}
