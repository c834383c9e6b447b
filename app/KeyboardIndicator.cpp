#include "KeyboardIndicator.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

// Xlib last: its macros (None, Bool, KeyPress, ...) would otherwise clash with Qt's names.
#include <X11/XKBlib.h>

std::optional<bool> KeyboardIndicator::capsLock()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app)
        return std::nullopt;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return std::nullopt;
    Display* display = x11->display();
    if (!display)
        return std::nullopt;
    // Looked up by name: the indicator's index differs between keyboard maps.
    const Atom name = XInternAtom(display, "Caps Lock", True);
    if (name != 0) {
        Bool on = 0;
        if (XkbGetNamedIndicator(display, name, nullptr, &on, nullptr, nullptr))
            return on != 0;
    }
    unsigned int state = 0;
    if (XkbGetIndicatorState(display, XkbUseCoreKbd, &state) != Success)
        return std::nullopt;
    return (state & 1U) != 0;
}
