/*
 * Maps SDL key codes to the kit's codes in three steps: named keys in the switch, then lower-case
 * letters folded to upper case, then the remaining printable ASCII passed through unchanged.
 */
#include "KeyMap.h"

#include <SDL2/SDL_keycode.h>

namespace PixelToaster {

Key::Code keyFromSdl(std::int32_t sdlKeycode) {
    switch (sdlKeycode) {
    case SDLK_BACKSPACE:
        return Key::Backspace;
    case SDLK_TAB:
        return Key::Tab;
    case SDLK_RETURN:
    case SDLK_RETURN2:
    case SDLK_KP_ENTER:
        return Key::Enter;
    case SDLK_ESCAPE:
        return Key::Escape;
    case SDLK_SPACE:
        return Key::Space;
    case SDLK_LEFT:
        return Key::Left;
    case SDLK_UP:
        return Key::Up;
    case SDLK_RIGHT:
        return Key::Right;
    case SDLK_DOWN:
        return Key::Down;
    case SDLK_DELETE:
        return Key::Delete;
    default:
        break;
    }
    // For example, 'q' (113) becomes 'Q' (81).
    if (sdlKeycode >= 'a' && sdlKeycode <= 'z') {
        return static_cast<Key::Code>(sdlKeycode - 'a' + 'A');
    }
    // Space (32) and Delete (127) fall outside this range because the switch has already returned
    // them.
    const bool printable = sdlKeycode > ' ' && sdlKeycode <= '~';
    const bool arrowCode = sdlKeycode >= Key::Left && sdlKeycode <= Key::Down;
    if (printable && !arrowCode) {
        return static_cast<Key::Code>(sdlKeycode);
    }
    return Key::Undefined;
}

} // namespace PixelToaster
