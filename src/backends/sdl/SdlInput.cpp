/*
 * Merges the first joystick SDL lists with the keyboard into one latched InputState. The device is
 * held either as a game controller, read through SDL's button layout, or as a raw joystick with
 * its own button numbers. The constructor loads the mapping files before it opens the device,
 * because SDL needs a mapping to recognise a controller. Latch() then takes each new reading,
 * while DevicesChanged() and Reinit() replace the device.
 */
#include "backends/sdl/SdlInput.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "backends/sdl/SdlKeys.h"
#include "lib/FileIo.h"

namespace xelto {

namespace {

constexpr int32_t kDeadZonePercent = 5;
// One bit per button in a uint32_t; a shift by 32 or more would be undefined.
constexpr int32_t kRawButtons = 32;

// Opposite directions cancel, and y grows downwards: right with up gives sx 1, sy -1.
InputState HatStick(Uint8 hat) {
  InputState s;
  s.sx = ((hat & SDL_HAT_RIGHT) ? 1 : 0) - ((hat & SDL_HAT_LEFT) ? 1 : 0);
  s.sy = ((hat & SDL_HAT_DOWN) ? 1 : 0) - ((hat & SDL_HAT_UP) ? 1 : 0);
  return s;
}

}  // namespace

InputState MapController(const bool (&buttons)[SDL_CONTROLLER_BUTTON_MAX], int32_t axisX,
                         int32_t axisY) {
  InputState s;
  // Bit n is SDL's button n, so button 3 sets 8. The D-pad sets its bits here too, besides
  // steering below.
  for (int32_t n = 0; n < SDL_CONTROLLER_BUTTON_MAX; ++n) {
    if (buttons[n]) s.buttons |= uint32_t{1} << n;
  }
  InputState pad;
  pad.sx = int32_t{buttons[SDL_CONTROLLER_BUTTON_DPAD_RIGHT]} -
           int32_t{buttons[SDL_CONTROLLER_BUTTON_DPAD_LEFT]};
  pad.sy = int32_t{buttons[SDL_CONTROLLER_BUTTON_DPAD_DOWN]} -
           int32_t{buttons[SDL_CONTROLLER_BUTTON_DPAD_UP]};
  s.sx = DeadZoneSign(axisX, kDeadZonePercent);
  s.sy = DeadZoneSign(axisY, kDeadZonePercent);
  return MergeInput(s, pad);
}

SdlInput::SdlInput(const std::vector<std::string>& mappingFiles) {
  for (const std::string& file : mappingFiles) AddMappings(file);
  OpenFirst();
}

void SdlInput::AddMappings(const std::string& mappingFile) {
  // Read here within its limit, so that SDL never opens it itself: a pipe in its place held up
  // the start for ever.
  std::string why;
  int err = 0;
  const auto text = mappingFile.empty()
                        ? std::nullopt
                        : ReadFileOf(FileKind::kControllerDb, mappingFile, &why, &err);
  if (text) {
    // The stream reads straight from `text`, which must outlive the call below; the 1 there makes
    // SDL close the stream.
    SDL_RWops* rw = SDL_RWFromConstMem(text->data(), static_cast<int>(text->size()));
    if (rw == nullptr || SDL_GameControllerAddMappingsFromRW(rw, 1) < 0) {
      std::fprintf(stderr, "xelto: %s: %s\n", mappingFile.c_str(), SDL_GetError());
    }
  } else if (!mappingFile.empty() && err != ENOENT) {
    // A missing file is passed over in silence; other failures to read are warned about, and the
    // start goes on.
    std::fprintf(stderr, "xelto: warning: controller mappings %s not read: %s\n",
                 mappingFile.c_str(), why.c_str());
  }
}

void SdlInput::Close() {
  controller_.reset();
  joystick_.reset();
}

// Joystick 0 is the first device SDL lists.
void SdlInput::OpenFirst() {
  if (SDL_NumJoysticks() <= 0) return;
  if (SDL_IsGameController(0)) {
    controller_.reset(SDL_GameControllerOpen(0));
    if (controller_) return;
  }
  // Also reached when a recognised controller failed to open.
  joystick_.reset(SDL_JoystickOpen(0));
}

void SdlInput::Reinit() {
  Close();
  OpenFirst();
  // Input latched from the old device must not last until the next Latch().
  latched_ = {};
}

void SdlInput::DevicesChanged() {
  const bool attached = controller_ ? SDL_GameControllerGetAttached(controller_.get()) == SDL_TRUE
                        : joystick_ ? SDL_JoystickGetAttached(joystick_.get()) == SDL_TRUE
                                    : false;
  // A device still attached is kept, whatever else was plugged in.
  if (attached) return;
  Close();
  OpenFirst();
}

// Asks the device directly, not the latched state; false for a raw joystick.
bool SdlInput::ControllerHeld(SDL_GameControllerButton button) const {
  SDL_GameController* c = controller_.get();
  return c && SDL_GameControllerGetButton(c, button) != 0;
}

InputState SdlInput::ReadDevice() const {
  if (SDL_GameController* c = controller_.get()) {
    bool held[SDL_CONTROLLER_BUTTON_MAX] = {};
    for (int32_t n = 0; n < SDL_CONTROLLER_BUTTON_MAX; ++n) {
      held[n] = SDL_GameControllerGetButton(c, static_cast<SDL_GameControllerButton>(n)) != 0;
    }
    return MapController(held, SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX),
                         SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY));
  }
  InputState s;
  SDL_Joystick* j = joystick_.get();
  if (!j) return s;
  const int32_t buttons = std::min(SDL_JoystickNumButtons(j), kRawButtons);
  for (int32_t n = 0; n < buttons; ++n) {
    if (SDL_JoystickGetButton(j, n)) s.buttons |= uint32_t{1} << n;
  }
  if (SDL_JoystickNumAxes(j) >= 2) {
    s.sx = DeadZoneSign(SDL_JoystickGetAxis(j, 0), kDeadZonePercent);
    s.sy = DeadZoneSign(SDL_JoystickGetAxis(j, 1), kDeadZonePercent);
  }
  if (SDL_JoystickNumHats(j) >= 1) s = MergeInput(s, HatStick(SDL_JoystickGetHat(j, 0)));
  return s;
}

void SdlInput::Latch() {
  int count = 0;
  // SDL updates this array as it pumps events, so they must be pumped before Latch().
  const Uint8* keys = SDL_GetKeyboardState(&count);
  const InputState keyboard = Keyboard({keys, static_cast<size_t>(count)});
  InputState device = ReadDevice();
  // Raw joystick bits follow the device's own numbering, so they skip Pad().
  if (controller_) device = Pad(device);
  latched_ = MergeInput(device, keyboard);
}

}  // namespace xelto
