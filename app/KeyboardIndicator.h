#pragma once

#include <optional>

// The keyboard's lock state as the window system reports it.
class KeyboardIndicator {
public:
    // Whether Caps Lock is on; nothing where the window system offers no indicator state (not X11, no display).
    static std::optional<bool> capsLock();
};
