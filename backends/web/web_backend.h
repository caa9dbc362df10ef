// The console in a web page: the text screen drawn on a <canvas> with the
// VGA 8x16 glyphs in the 16 PC colours, keys from the page's keydown
// events, the clock and the sleeps from the page (the game's blocking loop
// is kept: ASYNCIFY suspends it while the browser runs), and the speaker as
// a band-limited square wave on WebAudio. Built only for the browser (emscripten); the
// page side is library_zanquilo.js.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backends/shared/raster/psf_font.h"
#include "backends/shared/raster/text_raster.h"
#include "backends/shared/tone/square_wave.h"
#include "backends/web/canvas_frame.h"
#include "backends/web/canvas_press.h"
#include "backends/web/key_map.h"
#include "backends/web/screen_access.h"
#include "console/backend.h"
#include "console/text_screen.h"

namespace zq {

class WebBackend final : public Backend {
 public:
  // Attaches to the page's canvas and keyboard. Returns nullptr with a
  // one-line reason when the built-in font cannot be read.
  static std::unique_ptr<WebBackend> Create(std::string& error);
  ~WebBackend() override;
  WebBackend(const WebBackend&) = delete;
  WebBackend& operator=(const WebBackend&) = delete;

  // The screen reaches the canvas when the program next gives the browser
  // its turn (a sleep, a wait for a key, or a poll long after the last one):
  // the browser shows nothing before then anyway.
  void Present(const TextScreen& screen) override;
  std::optional<KeyEvent> PollKey() override;
  std::optional<KeyEvent> WaitKey() override;
  Millis Now() override;  // the page's clock (performance.now)
  void SleepUntil(Millis t) override;
  void Speaker(int frequency, Millis at) override;
  bool IsColourDisplay() override { return true; }
  std::optional<Click> TakeClick() override;
  bool TakeBreak() override;
  // The final screen stays on the canvas; the page shows the farewell line
  // (when the game ended by itself) and a way to play again.
  void Finish(const TextScreen& final_screen, int exit_code) override;

  // From the page's keydown listener, with the key's `key` and `code`
  // values in KeyBuffer(). Returns the decision, so the page can keep the
  // browser from acting on the key and wake a sleeping wait.
  KeyDecision KeyDown(bool ctrl, bool alt, bool shift, bool meta);
  static constexpr int kKeyFieldSize = 32;  // bytes for each of `key` and `code`
  // From the page's pointerdown listener on the canvas: a press of the main
  // button on the screen is queued as a click on its cell. Nothing wakes:
  // the playfield, the one phase that takes clicks, looks for them as it
  // blinks the hint.
  void Press(const CanvasPress& press);

  // Long stretches without a sleep (the computer playing at full speed)
  // still give the browser its turn this often, for keys and frames.
  static constexpr Millis kYieldInterval = 10;
  // Speaker events sound this long after their time stamp, as the window's
  // speaker does, so their spacing is kept exactly.
  static constexpr Millis kSpeakerLatency = kSpeakerLatencyMillis;

 private:
  WebBackend() = default;
  bool Start(std::string& error);
  // Draws what changed and hands the speaker events to the page.
  void Show(double now);
  void GiveTurn(double milliseconds);
  std::optional<KeyEvent> TakeKey();
  // The screen's text, the board and the announcements for a screen reader.
  void ShowAccess(double now);
  // The end of a wait: the next blink of the cursor or the announcer's deadline.
  double WakeBefore(double until, double now) const;

  std::optional<PsfFont> font_;
  std::unique_ptr<GlyphAtlas> atlas_;
  std::unique_ptr<CanvasFrame> frame_;
  std::vector<char> key_buffer_ = std::vector<char>(2 * kKeyFieldSize, '\0');

  TextScreen shown_;  // the last presented screen
  bool have_screen_ = false;
  uint64_t shown_version_ = 0;
  bool dirty_ = false;
  bool drawn_cursor_on_ = false;

  Announcer announcer_;
  AccessibleRows access_rows_;
  std::optional<BoardView> access_board_;
  InputSeen input_;  // since the last observation
  uint64_t observed_version_ = ~uint64_t{0};

  std::vector<ToneEvent> tones_;  // handed to the page at the next turn
  std::deque<KeyEvent> keys_;
  std::deque<Click> clicks_;
  bool break_ = false;
  bool finished_ = false;
  double last_turn_ = 0;
};

// The page's query string (location.search).
std::string PageQuery();
// Shows a line on the page in place of the keys line, when the game cannot start.
void ShowPageError(const std::string& message);

}  // namespace zq
