/*
 * Draws a message box as one picture and runs it in a window of its own. ShowTextBox finds a font
 * with BoxFontPath, has RenderTextBox lay out text and button on a surface, copies that to the
 * window and then blocks in its own event loop until an answer comes. A missing font or a failed
 * surface yields a null picture, which ShowTextBox reports as false before any window exists.
 */
#include "backends/sdl/SdlTextBox.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

namespace xelto {

namespace {

// Tried in this order; the first file that exists is used, so fonts with Japanese must stay ahead
// of DejaVu Sans.
constexpr auto kFonts = std::to_array<const char*>({
    "/usr/share/fonts/truetype/vlgothic/VL-Gothic-Regular.ttf",
    "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
});
constexpr int kPointSize = 16;
constexpr int kMargin = 16, kLineGap = 4, kButtonW = 80, kButtonH = 28, kMinW = 320, kMaxW = 1000;
constexpr SDL_Color kInk{0, 0, 0, 255};
constexpr Uint8 kPaper = 236, kButton = 212, kButtonEdge = 120;

using TtfFontPtr = std::unique_ptr<TTF_Font, SdlFree<TTF_CloseFont>>;

// SDL_ttf open for as long as this lives.
struct TtfUp {
  // Remembers whether the start succeeded, so that TTF_Quit runs only to match a successful
  // TTF_Init.
  bool up = TTF_Init() == 0;
  ~TtfUp() {
    if (up) TTF_Quit();
  }
};

// Empty lines are kept: "a\n\nb" gives three entries, a trailing '\n' adds an empty one, and an
// empty text gives a single empty line.
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = std::min(text.find('\n', start), text.size());
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

void Fill(SDL_Surface* s, SDL_Rect r, Uint8 grey) {
  SDL_FillRect(s, &r, SDL_MapRGB(s->format, grey, grey, grey));
}

}  // namespace

std::string BoxFontPath() {
  // A set variable decides alone: a bad path returns empty and does not fall back to kFonts. The
  // error_code form keeps a failed lookup from throwing.
  if (const char* forced = std::getenv("XELTO_BOX_FONT")) {
    std::error_code ec;
    return std::filesystem::is_regular_file(forced, ec) ? std::string(forced) : std::string();
  }
  for (const char* f : kFonts) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(f, ec)) return f;
  }
  return {};
}

SdlSurfacePtr RenderTextBox(const std::string& fontPath, std::string_view text) {
  // Declared before the font so that it is destroyed after it: the font must be closed before
  // TTF_Quit.
  const TtfUp ttf;
  if (!ttf.up || fontPath.empty()) return nullptr;
  const TtfFontPtr font(TTF_OpenFont(fontPath.c_str(), kPointSize));
  if (!font) return nullptr;
  std::vector<SdlSurfacePtr> rendered;
  // Starts at 320 - 32 = 288, so that short texts still give a box 320 wide.
  int width = kMinW - 2 * kMargin, height = 0;
  const int lineH = TTF_FontLineSkip(font.get());
  for (const std::string& line : SplitLines(text)) {
    // An empty line renders as nothing: its height stays.
    SdlSurfacePtr s(line.empty() ? nullptr
                                 : TTF_RenderUTF8_Blended(font.get(), line.c_str(), kInk));
    if (s) width = std::max(width, s->w);
    rendered.push_back(std::move(s));
    height += lineH + kLineGap;
  }
  // At most 1000 - 32 = 968; a longer line is not wrapped but cut off by the blit at the box's
  // right edge.
  width = std::min(width, kMaxW - 2 * kMargin);
  // The three vertical margins lie above the text, between text and button, and below the button.
  // Two lines with a skip of 20 give 2 * 24 + 48 + 28 = 124.
  const int w = width + 2 * kMargin, h = height + 3 * kMargin + kButtonH;
  SdlSurfacePtr box(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_XRGB8888));
  if (!box) return nullptr;
  Fill(box.get(), {0, 0, w, h}, kPaper);
  int y = kMargin;
  // Advances by the same step as the measuring loop above; the two must agree or the text runs
  // into the button.
  for (const SdlSurfacePtr& s : rendered) {
    if (s) {
      SDL_Rect at{kMargin, y, s->w, s->h};
      SDL_BlitSurface(s.get(), nullptr, box.get(), &at);
    }
    y += lineH + kLineGap;
  }
  const SDL_Rect button{w - kMargin - kButtonW, h - kMargin - kButtonH, kButtonW, kButtonH};
  Fill(box.get(), button, kButtonEdge);
  // Inset by one pixel on each side, which leaves the darker fill visible as the button's edge.
  Fill(box.get(), {button.x + 1, button.y + 1, button.w - 2, button.h - 2}, kButton);
  if (SdlSurfacePtr ok{TTF_RenderUTF8_Blended(font.get(), "OK", kInk)}) {
    SDL_Rect at{button.x + (button.w - ok->w) / 2, button.y + (button.h - ok->h) / 2, ok->w, ok->h};
    SDL_BlitSurface(ok.get(), nullptr, box.get(), &at);
  }
  return box;
}

bool ShowTextBox(std::string_view title, std::string_view text) {
  const SdlSurfacePtr picture = RenderTextBox(BoxFontPath(), text);
  if (!picture) return false;
  const std::string caption(title);
  const SdlWindowPtr window(SDL_CreateWindow(caption.c_str(), SDL_WINDOWPOS_CENTERED,
                                             SDL_WINDOWPOS_CENTERED, picture->w, picture->h,
                                             SDL_WINDOW_SHOWN));
  if (!window) return false;
  const Uint32 id = SDL_GetWindowID(window.get());
  SDL_RaiseWindow(window.get());
  // Asks for the window surface at each draw, because SDL may replace it when the window changes.
  const auto draw = [&] {
    if (SDL_Surface* s = SDL_GetWindowSurface(window.get())) {
      SDL_BlitSurface(picture.get(), nullptr, s, nullptr);
      SDL_UpdateWindowSurface(window.get());
    }
  };
  draw();
  for (;;) {
    SDL_Event e;
    if (!SDL_WaitEventTimeout(&e, 100)) {
      continue;
    }
    if (e.type == SDL_QUIT) break;
    if (e.type == SDL_WINDOWEVENT && e.window.windowID == id) {
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) break;
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED) draw();
    }
    // Auto-repeat of a held key is no answer; a new press is needed.
    if (e.type == SDL_KEYDOWN && e.key.windowID == id && !e.key.repeat) {
      const SDL_Keycode k = e.key.keysym.sym;
      if (k == SDLK_RETURN || k == SDLK_KP_ENTER || k == SDLK_ESCAPE || k == SDLK_SPACE) break;
    }
    // The pointer's position is not checked: releasing a mouse button anywhere in the box answers
    // it, not just on OK.
    if (e.type == SDL_MOUSEBUTTONUP && e.button.windowID == id) break;
  }
  return true;
}

}  // namespace xelto
