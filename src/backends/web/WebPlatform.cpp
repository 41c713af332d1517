/*
 * Joins the game's device interfaces to the browser page: the EM_JS stubs carry numbers and C
 * strings over to the page's `Module.xelto` object, and the classes wrap them. A picture goes out
 * in two steps, Present keeping a copy and Show turning the newest copy into RGBA bytes for the
 * page. Input comes in the other way: key events and touches are stored as they arrive, and Latch
 * merges them with the first connected pad into the one state Read returns. So Latch has to run
 * before a frame that should see fresh input, and Show after the frames whose picture it draws.
 */
#include "backends/web/WebPlatform.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "audio/Loudness.h"
#include "audio/Wav.h"
#include "backends/web/WebKeys.h"
#include "lib/FileIo.h"
#include "platform/Sticks.h"

namespace {

// clang-format off
EM_JS(void, js_present, (const uint8_t* rgba), { Module.xelto.present(rgba); });
EM_JS(void, js_full_screen, (), { Module.xelto.wantFullScreen(); });
// `slice` copies the bytes out of the program's memory. A view would not do: LoadWave frees its
// buffer as soon as it returns, while the page may still be decoding.
EM_JS(void, js_sound_load, (int channel, const uint8_t* bytes, int size), {
  Module.xelto.soundLoad(channel, HEAPU8.slice(bytes, bytes + size));
});
EM_JS(void, js_sound_play, (int channel), { Module.xelto.soundPlay(channel); });
EM_JS(int, js_music_load, (int index, const char* name), {
  return Module.xelto.musicLoad(index, UTF8ToString(name)) ? 1 : 0;
});
EM_JS(void, js_music_start, (int index, int repeat), { Module.xelto.musicStart(index, !!repeat); });
EM_JS(void, js_music_stop, (), { Module.xelto.musicStop(); });
EM_JS(int, js_music_playing, (), { return Module.xelto.musicPlaying() ? 1 : 0; });
EM_JS(void, js_music_volume, (int percent), { Module.xelto.musicVolume(percent); });
EM_JS(void, js_message, (int error, const char* text), {
  Module.xelto.message(!!error, UTF8ToString(text));
});
EM_JS(void, js_files_changed, (), { Module.xelto.filesChanged(); });
EM_JS(void, js_timedemo, (const char* line), { Module.xelto.timedemo(UTF8ToString(line)); });
EM_JS(void, js_levels, (double music, double effects), { Module.xelto.levels(music, effects); });
EM_JS(int, js_scale, (int factor), { return Module.xelto.scale(factor); });
EM_JS(int, js_most_scale, (), { return Module.xelto.mostScale(); });
EM_JS(int, js_is_full_screen, (), { return Module.xelto.isFullScreen() ? 1 : 0; });
EM_JS(void, js_toggle_full_screen, (), { Module.xelto.toggleFullScreen(); });
EM_JS(void, js_watched, (const char* hash), { Module.xelto.watched(UTF8ToString(hash)); });
// `about` has to be valid JSON, since JSON.parse throws on anything else and the page would not
// hear of the game at all.
EM_JS(void, js_game_ended, (const char* replay, const char* about), {
  Module.xelto.gameEnded(UTF8ToString(replay), JSON.parse(UTF8ToString(about)));
});
// clang-format on

}  // namespace

namespace xelto {

bool WebDisplay::SwitchFullScreen(int32_t, int32_t, int32_t) {
  js_full_screen();
  return true;
}

void WebDisplay::Present(const BackBuffer& back) {
  last_ = back;
  fresh_ = true;
  ++presented_;
}

void WebDisplay::Show() {
  if (!fresh_) return;
  fresh_ = false;
  // Each 16-bit pixel becomes four bytes, pixel 2 filling bytes 8 to 11. Only red, green and blue
  // are written: the fourth byte, the alpha, keeps the 255 the buffer was filled with.
  for (size_t i = 0; i < last_.px.size(); ++i) {
    const Rgb888 c = ExpandRgb565(last_.px[i]);
    rgba_[4 * i] = c.r, rgba_[4 * i + 1] = c.g, rgba_[4 * i + 2] = c.b;
  }
  js_present(rgba_.data());
}

// Only marks the key in held_; the game sees it at the next Latch. A key pressed and released
// between two latches therefore leaves no trace.
bool WebInput::Key(const std::string& code, bool down) {
  const uint16_t usage = KeyCodeOfCode(code);
  if (usage == 0) return false;
  held_[usage] = down ? 1 : 0;
  return true;
}

void WebInput::Latch() {
  const InputState keyboard = Keyboard(held_);
  InputState pad;
  // Cleared before the pads are looked at, so that a pad pulled out leaves no button or stick held
  // from the latch before.
  padButtons_ = 0;
  padStick_ = {0, 0};
  if (emscripten_sample_gamepad_data() == EMSCRIPTEN_RESULT_SUCCESS) {
    const int count = emscripten_get_num_gamepads();
    for (int i = 0; i < count; ++i) {
      EmscriptenGamepadEvent g{};
      if (emscripten_get_gamepad_status(i, &g) != EMSCRIPTEN_RESULT_SUCCESS || !g.connected)
        continue;
      // The first pad connected is the one that plays, as the window opens the first joystick.
      std::array<bool, 64> buttons{};
      for (int n = 0; n < g.numButtons && n < 64; ++n)
        buttons[static_cast<size_t>(n)] = g.digitalButton[n];
      const bool standard = std::string_view(g.mapping) == "standard";
      // An axis the pad lacks, or one that is not finite, reads as 0: a NaN would pass through the
      // clamp, and casting it to an integer is undefined. An axis at 0.5 gives 16383, the fraction
      // cut off.
      auto axis = [&](int n) {
        return n < g.numAxes && std::isfinite(g.axis[n])
                   ? static_cast<int32_t>(std::clamp(g.axis[n], -1.0, 1.0) * 32767.0)
                   : 0;
      };
      padStick_ = {axis(0), axis(1)};
      pad = MapWebPad(
          standard, std::span(buttons.data(), static_cast<size_t>(std::clamp(g.numButtons, 0, 64))),
          std::span(g.axis, static_cast<size_t>(std::clamp(g.numAxes, 0, 64))));
      // The player's pad buttons are a game controller's, as in the window: a raw pad has none.
      if (standard) padButtons_ = pad.buttons;
      // Done after padButtons_ is taken, which has to hold the buttons as they were before the
      // player's map.
      if (standard) pad = Pad(pad);
      break;
    }
  }
  latched_ = MergeInput(MergeInput(pad, keyboard), touch_);
}

// The header is checked here, before the page gets the bytes. Whichever step fails leaves its
// reason in `why` for the one warning below.
bool WebSound::LoadWave(int32_t channel, const std::string& path) {
  std::string why;
  const auto bytes = ReadFileOf(FileKind::kSound, path, &why);
  if (bytes) {
    const std::span<const uint8_t> view(reinterpret_cast<const uint8_t*>(bytes->data()),
                                        bytes->size());
    if (CheckWav(view, MixFormat{}, &why)) {
      js_sound_load(channel, view.data(), static_cast<int>(view.size()));
      return true;
    }
  }
  std::fprintf(stderr, "xelto: warning: sound %s not loaded: %s\n", path.c_str(), why.c_str());
  return false;
}

void WebSound::Play(int32_t channel) { js_sound_play(channel); }

bool WebMusic::Load(int32_t index, const std::string& path, std::string* why) {
  // The page plays the track rendered from this MIDI file when the page was built.
  const std::string name = std::filesystem::path(path).stem().string();
  if (js_music_load(index, name.c_str())) return true;
  if (why) *why = "the page has no rendering of " + name;
  return false;
}

void WebMusic::Start(int32_t index, bool repeat) { js_music_start(index, repeat ? 1 : 0); }
void WebMusic::Stop() { js_music_stop(); }
bool WebMusic::Playing() { return js_music_playing() != 0; }
void WebMusic::SetVolume(int32_t percent) { js_music_volume(percent); }

// By way of 64 bits, because casting a double too large for 32 bits straight to uint32_t is
// undefined. This way the high bits drop off and the clock wraps after 2^32 ms, some 49.7 days.
uint32_t WebClock::TimeGetTime() {
  return static_cast<uint32_t>(static_cast<uint64_t>(emscripten_get_now()));
}

// The copy serves Last() and also gives the text the closing null that a string_view need not
// have.
void WebMessageBox::Warning(std::string_view text) {
  last_ = text;
  js_message(0, last_.c_str());
}

void WebMessageBox::Error(std::string_view text) {
  last_ = text;
  js_message(1, last_.c_str());
}

namespace page {
void FilesChanged() { js_files_changed(); }
void Timedemo(const std::string& line) { js_timedemo(line.c_str()); }
// The page's gains follow the window's curve, one for both levels.
void Levels(int32_t music, int32_t effects) { js_levels(LevelGain(music), LevelGain(effects)); }
int32_t Scale(int32_t factor) { return js_scale(factor); }
int32_t MostScale() { return js_most_scale(); }
bool FullScreen() { return js_is_full_screen() != 0; }
void ToggleFullScreen() { js_toggle_full_screen(); }
// The hash crosses as text of 16 hex digits, padded with zeros, because a JavaScript number holds
// whole numbers exactly only up to 2^53. The 17th char is the closing null.
void Watched(uint64_t finalHash) {
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(finalHash));
  js_watched(hex);
}
void GameEnded(std::string_view replay, std::string_view about) {
  js_game_ended(std::string(replay).c_str(), std::string(about).c_str());
}
}  // namespace page

}  // namespace xelto
