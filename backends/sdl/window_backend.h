// The console in its own window, through SDL2: the text screen drawn with
// the VGA 8x16 font from Debian's console fonts in the 16 PC colours, scaled
// sharply to the largest size the window holds (sharp_scaler.h); keys mapped to the PC's codes; the
// speaker on the audio device. Closing the window ends the program.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "backends/sdl/window_signals.h"
#include "backends/sdl/x11_display.h"
#include "backends/shared/raster/sharp_scaler.h"
#include "backends/shared/raster/text_raster.h"
#include "console/backend.h"
#include "console/speaker.h"
#include "console/text_screen.h"

struct SDL_Window;
struct SDL_Surface;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace zq {

class WindowBackend : public Backend {
 public:
  // Opens the window (and the speaker). Returns nullptr with a one-line
  // reason in `error` when there is no display or no console font.
  static std::unique_ptr<WindowBackend> Create(std::string& error);
  ~WindowBackend() override;
  WindowBackend(const WindowBackend&) = delete;
  WindowBackend& operator=(const WindowBackend&) = delete;

  // Frames are coalesced: at most one every kFrameInterval ms; a frame held
  // back is drawn during the next sleep or wait, before anything blocks.
  void Present(const TextScreen& screen) override;
  std::optional<KeyEvent> PollKey() override;
  std::optional<KeyEvent> WaitKey() override;
  Millis Now() override;  // std::chrono::steady_clock, as the speaker's
  void SleepUntil(Millis t) override;
  void Speaker(int frequency, Millis at) override;
  bool IsColourDisplay() override { return true; }
  // Left presses on the text screen as shown, read with the keys.
  std::optional<Click> TakeClick() override;
  // Ctrl-C in the window, or SIGINT.
  bool TakeBreak() override;
  // 0 once the window has been closed; 128 + the signal after SIGTERM or
  // SIGHUP, as the terminal program.
  std::optional<int> PendingTermination() override;
  // Closes the window and the speaker. (The program prints the farewell.)
  void Finish(const TextScreen& final_screen, int exit_code) override;

  // Figures: frames drawn so far and the time the first one was.
  uint64_t FramesDrawn() const { return frames_drawn_; }
  std::optional<Millis> FirstFrameAt() const { return first_frame_at_; }

  static constexpr Millis kFrameInterval = 10;
  // A window manager maps a window in milliseconds; one that has just
  // started can lose the request, so it is made again this often while the
  // window is unmapped. Past the deadline the game starts unseen, drawing,
  // and shows once the window is mapped (still asked, less often).
  static constexpr Millis kMapRetry = 250;
  static constexpr Millis kMapDeadline = 3000;
  static constexpr Millis kLateMapRetry = 1000;

 private:
  WindowBackend() = default;
  bool Start(std::string& error);
  void Pump(Millis timeout);
  bool ReadEvents();
  bool TakeEvents();
  void Handle(const SDL_Event& event);
  Millis NextWake(Millis now, Millis until) const;
  void MaybeDraw(Millis now, bool force);
  void Draw(Millis now);
  std::vector<CellRect> UpdatePicture(std::span<const CellRun> runs, bool& full, bool cursor_on,
                                      const std::array<uint32_t, 16>& palette, int width,
                                      int height);
  template <typename Put>
  void ScaleInBands(const std::vector<CellRect>& areas, Put put);
  void DrawThroughX11(std::span<const CellRun> runs, bool full, bool cursor_on);
  bool DrawOnSurface(std::span<const CellRun> runs, bool full, bool cursor_on);
  bool DrawThroughRenderer(std::span<const CellRun> runs, bool full, bool cursor_on);
  void ShowTexture();
  bool MakeRenderer(std::string& error);
  void Show();
  void AskMapAgain(Millis now);
  void ToggleFullScreen();
  void CloseWindow();
  bool Terminating() const;
  // Another program destroyed the window under the game.
  bool WindowLost() const;
  bool Signalled();

  SDL_Window* window_ = nullptr;
  bool video_ = false;
  std::unique_ptr<zq::Speaker> speaker_;
  std::unique_ptr<sdl::WindowSignals> signals_;
  std::unique_ptr<GlyphAtlas> atlas_;
  // Drawn into when the window's own surface is not 32-bit, then blitted.
  SDL_Surface* shadow_ = nullptr;
  // Where SDL gives no window surface (its Wayland driver): the picture in a
  // streaming texture at the drawable's size, only its changed cells sent.
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int texture_w_ = 0, texture_h_ = 0;
  // The window was asked to be mapped and is not yet (X11).
  bool map_pending_ = false;
  Millis next_map_ask_ = 0;

  TextScreen shown_;  // the last presented screen
  bool have_screen_ = false;
  uint64_t shown_version_ = 0;
  bool dirty_ = false;  // shown_ (or the cursor's blink) differs from the window

  // What the window shows, so a frame redraws only the cells that changed.
  ShownScreen drawn_;
  bool resized_ = false;  // the window's surface is new: draw everything
  bool exposed_ = false;  // the window lost its contents: show the surface again
  Millis last_draw_ = -1'000'000;
  Millis last_pump_ = -1;  // when the display was last read
  // Where the window is on X11: we wait on its connection and send our
  // frame ourselves; elsewhere we wait in SDL and draw into its surface.
  std::unique_ptr<sdl::X11Display> x11_;
  std::vector<uint32_t> run_pixels_;  // one band of the window at a time, 0xRRGGBB
  // The screen at 640 x 400 in the target's colours, and how it is scaled to
  // the window.
  std::vector<uint32_t> source_;
  std::array<uint32_t, 16> source_palette_{};
  Placement place_{0, 0, kRasterWidth, kRasterHeight};
  std::optional<SharpScaler> scaler_;
  // What may have been read off the display, unseen, since SDL last read it.
  enum class Unread { kNothing, kAfterUpdate, kUnknown };
  Unread unread_ = Unread::kUnknown;
  uint64_t frames_drawn_ = 0;
  std::optional<Millis> first_frame_at_;

  std::deque<KeyEvent> keys_;
  std::deque<Click> clicks_;
  bool break_ = false;
  bool closed_ = false;
  bool finished_ = false;
  bool abandoned_ = false;  // the window was destroyed by another program
};

}  // namespace zq
