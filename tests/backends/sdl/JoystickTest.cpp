// Joystick 0 through SDL's virtual joysticks: a device attached while the game runs is read,
// a gamepad by SDL's button order, any other joystick raw, and a detached one is let go.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "backends/sdl/SdlInput.h"

namespace xelto {
namespace {

class Joystick : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    ASSERT_EQ(
        SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER), 0)
        << SDL_GetError();
  }
  void TearDown() override {
    if (index_ >= 0) SDL_JoystickDetachVirtual(index_);
    SDL_Quit();
  }

  // Attaches a virtual device and hands the events to the input as the main loop does.
  SDL_Joystick* Attach(SDL_JoystickType type, int axes, int buttons, int hats) {
    index_ = SDL_JoystickAttachVirtual(type, axes, buttons, hats);
    EXPECT_GE(index_, 0) << SDL_GetError();
    Pump();
    // The back end holds its own handle; this one is only for setting the virtual state.
    SDL_Joystick* j = SDL_JoystickOpen(index_);
    EXPECT_NE(j, nullptr);
    return j;
  }
  void Pump() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (e.type == SDL_JOYDEVICEADDED || e.type == SDL_JOYDEVICEREMOVED ||
          e.type == SDL_CONTROLLERDEVICEADDED || e.type == SDL_CONTROLLERDEVICEREMOVED) {
        input.DevicesChanged();
      }
    }
  }
  InputState Frame() {
    SDL_JoystickUpdate();
    input.Latch();
    return input.Read();
  }

  SdlInput input{""};
  int index_ = -1;
};

TEST_F(Joystick, RawJoystickButtonsAxesAndHat) {
  EXPECT_FALSE(input.HasDevice());
  SDL_Joystick* j = Attach(SDL_JOYSTICK_TYPE_FLIGHT_STICK, 2, 32, 1);
  ASSERT_TRUE(input.HasDevice());
  EXPECT_EQ(Frame(), InputState{});

  SDL_JoystickSetVirtualButton(j, 0, 1);
  SDL_JoystickSetVirtualButton(j, 31, 1);
  SDL_JoystickSetVirtualAxis(j, 0, 1000);  // inside the dead zone
  SDL_JoystickSetVirtualAxis(j, 1, -30000);
  EXPECT_EQ(Frame(), (InputState{0, -1, 0x80000001u}));

  SDL_JoystickSetVirtualAxis(j, 0, 30000);
  SDL_JoystickSetVirtualHat(j, 0, SDL_HAT_LEFT);  // against the axis: cancels
  EXPECT_EQ(Frame().sx, 0);
  SDL_JoystickSetVirtualAxis(j, 0, 0);
  EXPECT_EQ(Frame().sx, -1);

  // Two reads in one frame are the same even when the device changes between them.
  const InputState latched = input.Read();
  SDL_JoystickSetVirtualButton(j, 0, 0);
  SDL_JoystickUpdate();
  EXPECT_EQ(input.Read(), latched);

  SDL_JoystickClose(j);
  ASSERT_EQ(SDL_JoystickDetachVirtual(index_), 0);
  index_ = -1;
  Pump();
  EXPECT_FALSE(input.HasDevice());
  EXPECT_EQ(Frame(), InputState{});
}

TEST_F(Joystick, GamepadButtonsInSdlOrder) {
  SDL_Joystick* j = Attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                           SDL_CONTROLLER_BUTTON_MAX, 0);
  ASSERT_TRUE(SDL_IsGameController(index_)) << "the virtual gamepad has no mapping";
  ASSERT_TRUE(input.HasDevice());
  // A virtual gamepad's raw button n is controller button n.
  SDL_JoystickSetVirtualButton(j, SDL_CONTROLLER_BUTTON_B, 1);
  SDL_JoystickSetVirtualButton(j, SDL_CONTROLLER_BUTTON_DPAD_UP, 1);
  SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_LEFTX, 32767);
  const InputState s = Frame();
  EXPECT_EQ(s.buttons & 0xF, 0x2u);
  EXPECT_EQ(s.sx, 1);
  EXPECT_EQ(s.sy, -1);
  SDL_JoystickClose(j);
}

TEST_F(Joystick, ReinitOpensADeviceAttachedBefore) {
  index_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_FLIGHT_STICK, 2, 4, 0);
  ASSERT_GE(index_, 0);
  // No event handed over yet: Reinit finds it by itself, as the start-up does.
  input.Reinit();
  EXPECT_TRUE(input.HasDevice());
}

// The controller database beside the program: read within its limit and handed to SDL from
// memory; a pipe in its place (which held up the start for ever) or a folder is passed over with
// a warning, a missing one silently.
TEST_F(Joystick, ControllerMappingsFromAFileOnlyWhenItIsOne) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(testing::TempDir()) / "xelto-mappings";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path db = dir / "gamecontrollerdb.txt";
  std::ofstream(db)
      << "# made up\n03000000aaaa00000000bbbb00000000,Xelto Test Pad,a:b0,b:b1,platform:Linux,\n";
  const int before = SDL_GameControllerNumMappings();
  testing::internal::CaptureStderr();
  { SdlInput withDb(db.string()); }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(SDL_GameControllerNumMappings(), before + 1);

  const fs::path fifo = dir / "fifo.txt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const struct {
    fs::path file;
    std::string says;
  } cases[] = {
      {fifo,
       "xelto: warning: controller mappings " + fifo.string() + " not read: a pipe, not a file\n"},
      {dir,
       "xelto: warning: controller mappings " + dir.string() + " not read: a folder, not a file\n"},
      {dir / "missing.txt", ""},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    const auto t0 = std::chrono::steady_clock::now();
    { SdlInput other(c.file.string()); }
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5)) << c.file;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.says);
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace xelto
