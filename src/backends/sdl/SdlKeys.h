// The keyboard as the game sees it: key presses as Windows virtual-key codes for the window's key
// handler, and the held keys as the input component's stick and buttons.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>
#include <span>

#include "platform/Platform.h"
#include "platform/Sticks.h"

namespace xelto {

// The Windows virtual-key code of a key (by the symbol the keyboard layout gives it, as Windows
// does); nothing for keys Windows has no code for here.
std::optional<uint16_t> VirtualKeyOf(SDL_Keycode sym);

// A key press as the game's key handler gets it (a Windows virtual-key code), or nothing. A
// modifier alone (Shift, Ctrl, Alt, Super, AltGr, Caps Lock, Num Lock) never reaches it, nor a key
// pressed with Alt or Super held (Alt+Tab, Super+anything), nor an auto-repeated Esc: holding Esc
// pauses once and never quits. Other keys' auto-repeat goes through, as it always has.
std::optional<uint16_t> GameKeyOf(SDL_Keycode sym, uint16_t mod, bool repeat);

// Keys the window keeps for itself: they never reach the game's key handler.
enum class WindowKey { None, Screenshot, ToggleFullScreen };
// F12 saves a screenshot; Alt+Enter switches between window and full screen.
WindowKey WindowKeyOf(SDL_Keycode sym, uint16_t mod);

}  // namespace xelto
