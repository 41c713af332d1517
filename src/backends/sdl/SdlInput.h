// The input component on SDL: the keyboard merged with joystick 0. A gamepad that SDL's
// controller database knows is read as a game controller (buttons in SDL's order, A = 0, B = 1,
// X = 2, Y = 3, ...; the left stick and the d-pad move the stick); any other joystick raw
// (buttons 0..31, the first two axes and the first hat). Devices may come and go while the game
// runs.
#pragma once

#include <SDL.h>

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "backends/sdl/SdlPtr.h"
#include "platform/Platform.h"
#include "platform/Sticks.h"

namespace xelto {

// A game controller's state in the game's terms; `buttons` and `axes` indexed by SDL's enums.
InputState MapController(const bool (&buttons)[SDL_CONTROLLER_BUTTON_MAX], int32_t axisX,
                         int32_t axisY);

class SdlInput final : public IInputDevice, public InputMaps {
 public:
  // `mappingFiles`: extra controller mappings (gamecontrollerdb.txt), each read if it exists; a
  // later file's mapping of a controller wins.
  explicit SdlInput(const std::vector<std::string>& mappingFiles);
  explicit SdlInput(const std::string& mappingFile)
      : SdlInput(std::vector<std::string>{mappingFile}) {}

  void Reinit() override;
  // The state latched for this frame.
  InputState Read() override { return latched_; }

  // Reads the devices once for the coming frame; every Read until the next Latch returns it.
  void Latch();
  // A device was attached or detached (SDL_CONTROLLERDEVICE*, SDL_JOYDEVICE* events).
  void DevicesChanged();

  bool HasDevice() const { return controller_ || joystick_; }
  // A game controller's button is held now (false without a controller).
  bool ControllerHeld(SDL_GameControllerButton button) const;

 private:
  static void AddMappings(const std::string& mappingFile);
  void Close();
  void OpenFirst();
  InputState ReadDevice() const;

  SdlControllerPtr controller_;
  SdlJoystickPtr joystick_;
  InputState latched_{};
};

}  // namespace xelto
