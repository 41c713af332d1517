/*
 * Turns SDL key symbols and modifier masks into Windows virtual-key codes, with arithmetic for
 * runs of keys and linear table searches for the rest. GameKeyOf drops presses by key, modifier
 * and repeat, then leaves the translation to VirtualKeyOf. It would still translate F12 (to 123),
 * so WindowKeyOf has to be asked first if the window is to keep that key. The functions hold no
 * state.
 */
#include "backends/sdl/SdlKeys.h"

#include <algorithm>
#include <array>
#include <utility>

namespace xelto {

namespace {

// Keys whose code is not part of a run of letters, digits or function keys.
constexpr auto kVirtualKeys = std::to_array<std::pair<SDL_Keycode, uint16_t>>({
    {SDLK_BACKSPACE, 8},      {SDLK_TAB, 9},           {SDLK_RETURN, 13},
    {SDLK_KP_ENTER, 13},      {SDLK_LSHIFT, 16},       {SDLK_RSHIFT, 16},
    {SDLK_LCTRL, 17},         {SDLK_RCTRL, 17},        {SDLK_LALT, 18},
    {SDLK_RALT, 18},          {SDLK_PAUSE, 19},        {SDLK_CAPSLOCK, 20},
    {SDLK_ESCAPE, 27},        {SDLK_SPACE, 32},        {SDLK_PAGEUP, 33},
    {SDLK_PAGEDOWN, 34},      {SDLK_END, 35},          {SDLK_HOME, 36},
    {SDLK_LEFT, 37},          {SDLK_UP, 38},           {SDLK_RIGHT, 39},
    {SDLK_DOWN, 40},          {SDLK_PRINTSCREEN, 44},  {SDLK_INSERT, 45},
    {SDLK_DELETE, 46},        {SDLK_LGUI, 91},         {SDLK_RGUI, 92},
    {SDLK_APPLICATION, 93},   {SDLK_KP_MULTIPLY, 106}, {SDLK_KP_PLUS, 107},
    {SDLK_KP_MINUS, 109},     {SDLK_KP_PERIOD, 110},   {SDLK_KP_DIVIDE, 111},
    {SDLK_NUMLOCKCLEAR, 144}, {SDLK_SCROLLLOCK, 145},  {SDLK_SEMICOLON, 186},
    {SDLK_EQUALS, 187},       {SDLK_PLUS, 187},        {SDLK_COMMA, 188},
    {SDLK_MINUS, 189},        {SDLK_PERIOD, 190},      {SDLK_SLASH, 191},
    {SDLK_BACKQUOTE, 192},    {SDLK_LEFTBRACKET, 219}, {SDLK_BACKSLASH, 220},
    {SDLK_RIGHTBRACKET, 221}, {SDLK_QUOTE, 222},       {SDLK_COLON, 186},
    {SDLK_LESS, 226},         {SDLK_KP_0, 96},
});

// Keys that only change what other keys do.
constexpr auto kModifierKeys = std::to_array<SDL_Keycode>({
    SDLK_LSHIFT,
    SDLK_RSHIFT,
    SDLK_LCTRL,
    SDLK_RCTRL,
    SDLK_LALT,
    SDLK_RALT,
    SDLK_LGUI,
    SDLK_RGUI,
    SDLK_MODE,
    SDLK_CAPSLOCK,
    SDLK_NUMLOCKCLEAR,
});

// The numeric pad 1..9: SDL numbers these keys in a row, Windows too (97..105).
constexpr std::array<SDL_Keycode, 9> kKeypadDigits = {SDLK_KP_1, SDLK_KP_2, SDLK_KP_3,
                                                      SDLK_KP_4, SDLK_KP_5, SDLK_KP_6,
                                                      SDLK_KP_7, SDLK_KP_8, SDLK_KP_9};

// The position gives the code: index 0 is F1 and 112, index 11 is F12 and 123, so the order must
// not change.
constexpr std::array<SDL_Keycode, 12> kFunctionKeys = {SDLK_F1, SDLK_F2,  SDLK_F3,  SDLK_F4,
                                                       SDLK_F5, SDLK_F6,  SDLK_F7,  SDLK_F8,
                                                       SDLK_F9, SDLK_F10, SDLK_F11, SDLK_F12};

}  // namespace

WindowKey WindowKeyOf(SDL_Keycode sym, uint16_t mod) {
  if (sym == SDLK_F12) return WindowKey::Screenshot;
  // KMOD_ALT covers the left and the right Alt; Enter without either falls through to None and
  // stays a game key.
  if ((sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && (mod & KMOD_ALT) != 0) {
    return WindowKey::ToggleFullScreen;
  }
  return WindowKey::None;
}

std::optional<uint16_t> GameKeyOf(SDL_Keycode sym, uint16_t mod, bool repeat) {
  // This test is needed because kVirtualKeys does list modifiers: a lone Shift would otherwise
  // come out as 16.
  if (std::find(kModifierKeys.begin(), kModifierKeys.end(), sym) != kModifierKeys.end()) {
    return std::nullopt;
  }
  // Shift and Ctrl are not in this mask, so Shift+A still gives 65, the same as A alone.
  if ((mod & (KMOD_ALT | KMOD_GUI | KMOD_MODE)) != 0) return std::nullopt;
  if (repeat && sym == SDLK_ESCAPE) return std::nullopt;
  return VirtualKeyOf(sym);
}

std::optional<uint16_t> VirtualKeyOf(SDL_Keycode sym) {
  // SDL's letter symbols are lower-case ASCII and Windows' codes upper-case: SDLK_c is 99, 99 - 97
  // = 2, which gives 67.
  if (sym >= SDLK_a && sym <= SDLK_z) return static_cast<uint16_t>(65 + (sym - SDLK_a));
  if (sym >= SDLK_0 && sym <= SDLK_9) return static_cast<uint16_t>(48 + (sym - SDLK_0));
  // Keypad 0 is missing here because SDL numbers it after keypad 9; kVirtualKeys maps it to 96.
  for (size_t i = 0; i < kKeypadDigits.size(); ++i) {
    if (sym == kKeypadDigits[i]) return static_cast<uint16_t>(97 + i);
  }
  for (size_t i = 0; i < kFunctionKeys.size(); ++i) {
    if (sym == kFunctionKeys[i]) return static_cast<uint16_t>(112 + i);
  }
  for (const auto& [key, vk] : kVirtualKeys) {
    if (sym == key) return vk;
  }
  return std::nullopt;
}

}  // namespace xelto
