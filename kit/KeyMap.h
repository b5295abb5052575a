#pragma once

// The kit's key codes from SDL's, without SDL in the interface so that a
// test can check the table.

#include "PixelToaster.h"

#include <cstdint>

namespace PixelToaster {

// The code reported for an SDL_Keycode: printable ASCII as itself with
// letters in upper case, the named keys by their code, anything else
// Key::Undefined. The few printable characters whose codes are the arrows'
// ('%', '&', '\'', '(') are Undefined, so that no key is taken for an arrow.
Key::Code keyFromSdl(std::int32_t sdlKeycode);

} // namespace PixelToaster
