#include "backends/web/web_backend.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>

#include "backends/web/embedded_font.h"
#include "console/cp437.h"
#include "console/keys.h"
#include "console/program.h"

// The page side (library_zanquilo.js).
extern "C" {
void zq_page_attach(void* backend, const uint32_t* pixels, int width, int height, char* key_buffer,
                    int key_field_size);
void zq_page_draw(int x, int y, int width, int height);
// Suspend the program (ASYNCIFY) and give the browser its turn.
void zq_page_sleep(double milliseconds);
// The same until a key comes, or at most `milliseconds` (none when negative).
void zq_page_wait_key(double milliseconds);
void zq_page_tone(int frequency, double at);
// The speaker's level (full scale 1), fade (s) and latency (ms), as the window's.
void zq_page_speaker(double level, double ramp_seconds, double latency_milliseconds);
// Returns the query's length; writes it when `size` holds it and a zero.
int zq_page_query(char* buffer, int size);
void zq_page_finish(const char* farewell, int exit_code);
// The screen reader's copy (library_access.js): a row's text (1-based), the
// board as a table (size 0 hides it), and one announcement.
void zq_access_row(int row, const char* text);
void zq_access_board(int size, const int8_t* cells, int hint, int goal);
// What to say, one announcement a line.
void zq_access_say(const char* lines);

// Called by the page for every keydown, with the modifiers held (each a
// flag of its own, so the page spells no bit layout): bit 0 of the answer
// asks it to prevent the browser's own use of the key, bit 1 to wake a
// waiting program.
EMSCRIPTEN_KEEPALIVE int zq_web_key(void* backend, int ctrl, int alt, int shift, int meta) {
  const zq::KeyDecision decision =
      static_cast<zq::WebBackend*>(backend)->KeyDown(ctrl != 0, alt != 0, shift != 0, meta != 0);
  return (decision.prevent_default ? 1 : 0) | ((decision.key || decision.is_break) ? 2 : 0);
}

// Called by the page for every pointerdown on the canvas: the button, the
// point in CSS pixels from the canvas's corner, and the page's fit.
EMSCRIPTEN_KEEPALIVE void zq_web_press(void* backend, int button, double x, double y,
                                       double device_ratio, int scale) {
  static_cast<zq::WebBackend*>(backend)->Press(zq::CanvasPress{button, x, y, device_ratio, scale});
}
}

namespace zq {

std::unique_ptr<WebBackend> WebBackend::Create(std::string& error) {
  std::unique_ptr<WebBackend> backend(new WebBackend);
  if (!backend->Start(error)) return nullptr;
  return backend;
}

WebBackend::~WebBackend() {
  if (!finished_) zq_page_attach(nullptr, nullptr, 0, 0, nullptr, 0);
}

bool WebBackend::Start(std::string& error) {
  font_ = PsfFont::Parse(EmbeddedFontFile(), error);
  if (!font_) {
    error = "the built-in font: " + error;
    return false;
  }
  atlas_ = std::make_unique<GlyphAtlas>(*font_);
  frame_ = std::make_unique<CanvasFrame>(*atlas_);
  zq_page_attach(this, frame_->Pixels().data(), kRasterWidth, kRasterHeight, key_buffer_.data(),
                 kKeyFieldSize);
  zq_page_speaker(kSpeakerAmplitude / 32768.0, static_cast<double>(kSpeakerRampMillis) / 1000.0,
                  static_cast<double>(kSpeakerLatency));
  last_turn_ = emscripten_get_now();
  return true;
}

void WebBackend::Present(const TextScreen& screen) {
  if (have_screen_ && screen.Version() == shown_version_) return;
  shown_ = screen;
  shown_version_ = screen.Version();
  have_screen_ = true;
  dirty_ = true;
}

void WebBackend::Show(double now) {
  if (have_screen_) {
    const bool cursor_on = shown_.CursorVisible() && CursorPhaseOn(now);
    if (dirty_ || cursor_on != drawn_cursor_on_) {
      if (auto rect = frame_->Update(shown_, cursor_on)) {
        zq_page_draw(rect->x, rect->y, rect->w, rect->h);
      }
      dirty_ = false;
      drawn_cursor_on_ = cursor_on;
    }
    ShowAccess(now);
  }
  for (const ToneEvent& tone : tones_) {
    zq_page_tone(tone.frequency, static_cast<double>(tone.at + kSpeakerLatency));
  }
  tones_.clear();
}

void WebBackend::ShowAccess(double now) {
  const Millis at = static_cast<Millis>(std::floor(now));
  const std::optional<Millis> deadline = announcer_.Deadline();
  if (shown_.Version() == observed_version_ && !input_.any && !(deadline && at >= *deadline))
    return;
  observed_version_ = shown_.Version();
  const std::string said = announcer_.Observe(shown_, at, input_);
  // Only the rows that changed reach the page: a blink changes none.
  const AccessibleRows& rows = announcer_.Rows();
  for (size_t row = 0; row < rows.size(); ++row) {
    if (rows[row] == access_rows_[row]) continue;
    access_rows_[row] = rows[row];
    zq_access_row(static_cast<int>(row) + 1, rows[row].c_str());
  }
  const std::optional<BoardView> board = ReadBoard(shown_, access_board_);
  if (board != access_board_) {
    access_board_ = board;
    if (board)
      zq_access_board(board->size, board->cells.data(), board->hint, board->goal ? 1 : 0);
    else
      zq_access_board(0, nullptr, 0, 0);
  }
  if (!said.empty()) zq_access_say(said.c_str());
  input_ = InputSeen{};
}

double WebBackend::WakeBefore(double until, double now) const {
  if (have_screen_ && shown_.CursorVisible()) until = std::min(until, NextCursorChange(now));
  if (const std::optional<Millis> deadline = announcer_.Deadline())
    until = std::min(until, std::max(now, static_cast<double>(*deadline)));
  return until;
}

void WebBackend::GiveTurn(double milliseconds) {
  zq_page_sleep(milliseconds);
  last_turn_ = emscripten_get_now();
}

std::optional<KeyEvent> WebBackend::TakeKey() {
  if (keys_.empty()) return std::nullopt;
  const KeyEvent key = keys_.front();
  keys_.pop_front();
  return key;
}

std::optional<KeyEvent> WebBackend::PollKey() {
  const double now = emscripten_get_now();
  if (keys_.empty() && !break_ && now - last_turn_ >= kYieldInterval) {
    Show(now);
    GiveTurn(0);
  }
  return TakeKey();
}

std::optional<KeyEvent> WebBackend::WaitKey() {
  if (!keys_.empty() || break_) return TakeKey();
  const double now = emscripten_get_now();
  Show(now);
  double limit = -1;  // no limit: the page wakes the program with the key
  if (const double until = WakeBefore(INFINITY, now); std::isfinite(until)) limit = until - now;
  zq_page_wait_key(limit);
  last_turn_ = emscripten_get_now();
  return TakeKey();  // nothing after a blink of the cursor or a break: the console asks again
}

Millis WebBackend::Now() { return static_cast<Millis>(std::floor(emscripten_get_now())); }

void WebBackend::SleepUntil(Millis t) {
  for (;;) {
    const double now = emscripten_get_now();
    Show(now);
    if (now >= static_cast<double>(t)) {
      if (now - last_turn_ >= kYieldInterval) GiveTurn(0);
      return;
    }
    GiveTurn(WakeBefore(static_cast<double>(t), now) - now);
  }
}

void WebBackend::Speaker(int frequency, Millis at) {
  // Events at the same moment act as one, the last one's setting: the off
  // and on between two tones must not make a gap.
  if (!tones_.empty() && tones_.back().at == at) {
    tones_.back().frequency = frequency;
    return;
  }
  tones_.push_back(ToneEvent{frequency, at});
}

void WebBackend::Press(const CanvasPress& press) {
  if (finished_ || !have_screen_ || clicks_.size() >= kMaxQueuedInputs) return;
  if (const std::optional<Click> click = ClickForPress(press, shown_.Width())) {
    clicks_.push_back(*click);
    input_.any = true;
  }
}

std::optional<Click> WebBackend::TakeClick() {
  if (clicks_.empty()) return std::nullopt;
  const Click click = clicks_.front();
  clicks_.pop_front();
  return click;
}

bool WebBackend::TakeBreak() {
  const bool pressed = break_;
  break_ = false;
  return pressed;
}

KeyDecision WebBackend::KeyDown(bool ctrl, bool alt, bool shift, bool meta) {
  key_buffer_[kKeyFieldSize - 1] = '\0';
  key_buffer_[2 * kKeyFieldSize - 1] = '\0';
  DomKey key{key_buffer_.data(), key_buffer_.data() + kKeyFieldSize, ctrl, alt, shift, meta};
  const KeyDecision decision = MapKeyDown(key);
  if (finished_) return KeyDecision{};
  if (decision.is_break) break_ = true;
  if (decision.key && keys_.size() < kMaxQueuedInputs) {
    keys_.push_back(*decision.key);
    input_.any = true;
    input_.last_key = *decision.key;
    if (*decision.key == PlainKey(kKeyEsc)) input_.escape = true;
  }
  return decision;
}

void WebBackend::Finish(const TextScreen& final_screen, int exit_code) {
  if (finished_) return;
  finished_ = true;
  Present(final_screen);
  shown_.SetCursorVisible(false);  // the program is over: nothing blinks
  dirty_ = true;
  Show(emscripten_get_now());
  // The lines the native programs leave on standard output, as one line.
  std::string farewell;
  if (exit_code == 0) {
    farewell = ScreenLines(final_screen, false);
    if (!farewell.empty()) farewell.pop_back();
    std::replace(farewell.begin(), farewell.end(), '\n', ' ');
  }
  zq_page_finish(farewell.c_str(), exit_code);
}

std::string PageQuery() {
  // All of it, however long: a seed may come after any number of items.
  const int length = zq_page_query(nullptr, 0);
  std::vector<char> buffer(static_cast<size_t>(length) + 1, '\0');
  zq_page_query(buffer.data(), static_cast<int>(buffer.size()));
  return std::string(buffer.data(), static_cast<size_t>(length));
}

void ShowPageError(const std::string& message) { zq_page_finish(message.c_str(), 1); }

}  // namespace zq
