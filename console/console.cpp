#include "console/console.h"

#include <chrono>

namespace zq {

namespace {
// Pauses that follow one another closely are chained to the previous
// deadline rather than to "now", so the drawing between them does not add up
// and an animation of many pauses lasts the sum of its pauses.
constexpr Millis kChainSlack = 30;

std::vector<std::string> SplitArguments(const std::vector<std::string>& argv) {
  std::vector<std::string> words;
  for (const std::string& arg : argv) {
    std::string word;
    for (char c : arg) {
      if (static_cast<unsigned char>(c) <= ' ') {
        if (!word.empty()) words.push_back(word);
        word.clear();
      } else {
        word.push_back(c);
      }
    }
    if (!word.empty()) words.push_back(word);
  }
  return words;
}
}  // namespace

Console::Console(Backend& backend, const ConsoleOptions& options)
    : backend_(backend), fixed_seed_(options.seed), arguments_(SplitArguments(options.arguments)) {}

void Console::CheckExit(bool text_write_or_key_read) {
  if (auto code = backend_.PendingTermination()) throw ProgramExit{*code};
  if (text_write_or_key_read && backend_.TakeBreak()) throw ProgramExit{255};
}

void Console::PresentNow() {
  backend_.Present(screen_);
  last_present_ = backend_.Now();
}

void Console::PresentSoon() {
  if (backend_.Now() - last_present_ >= kRefreshInterval) PresentNow();
}

void Console::SetTextMode(TextMode mode) { screen_.SetMode(mode); }
void Console::ClearScreen() { screen_.Clear(); }
void Console::MoveCursor(int column, int row) { screen_.MoveCursor(column, row); }
void Console::SetForeground(int colour) { screen_.SetForeground(colour); }
void Console::SetBackground(int colour) { screen_.SetBackground(colour); }

void Console::WriteText(std::string_view text) {
  CheckExit(true);
  screen_.WriteText(text);
}
void Console::WriteChar(uint8_t ch) {
  CheckExit(true);
  screen_.WriteChar(ch);
}
void Console::WriteNumber(int32_t value, int width) {
  CheckExit(true);
  screen_.WriteNumber(value, width);
}
void Console::NewLine() {
  CheckExit(true);
  screen_.NewLine();
}

std::optional<KeyEvent> Console::Peek() {
  if (!lookahead_) lookahead_ = backend_.PollKey();
  return lookahead_;
}

void Console::DropClicks() {
  while (backend_.TakeClick()) {
  }
}

void Console::AcceptClicks(bool on) {
  if (on && !accepting_clicks_) DropClicks();
  accepting_clicks_ = on;
}

std::optional<Click> Console::TakeClick() {
  CheckExit(true);
  if (!accepting_clicks_) {
    DropClicks();
    return std::nullopt;
  }
  return backend_.TakeClick();
}

bool Console::KeyWaiting() {
  CheckExit(true);
  PresentSoon();
  if (!accepting_clicks_) DropClicks();
  if (pending_scan_) return true;
  return Peek().has_value();
}

uint8_t Console::GetKey() {
  CheckExit(true);
  if (pending_scan_) {
    const uint8_t scan = *pending_scan_;
    pending_scan_.reset();
    return scan;
  }
  std::optional<KeyEvent> key = Peek();
  if (key) {
    PresentSoon();
  } else {
    PresentNow();  // the screen the player answers
  }
  while (!key) {
    key = backend_.WaitKey();
    CheckExit(true);
  }
  if (!accepting_clicks_) DropClicks();
  lookahead_.reset();
  // Time spent waiting for a key breaks any chain of pauses.
  last_deadline_ = -1'000'000;
  if (key->extended) {
    pending_scan_ = key->code;
    return 0;
  }
  return key->code;
}

Millis Console::ScheduleNow() {
  const Millis now = backend_.Now();
  return (now - last_deadline_ <= kChainSlack && now >= last_deadline_) ? last_deadline_ : now;
}

void Console::Pause(int milliseconds) {
  CheckExit(false);
  // The time is a 16-bit word: a negative 16-bit count is a long pause.
  const int duration = milliseconds & 0xFFFF;
  if (duration >= kLongPause) {
    PresentNow();
  } else {
    PresentSoon();
  }
  const Millis start = ScheduleNow();
  const Millis deadline = start + duration;
  if (duration > 0) backend_.SleepUntil(deadline);
  last_deadline_ = deadline;
}

void Console::SpeakerOn(int frequency) {
  if (frequency < 19) return;
  backend_.Speaker(frequency, ScheduleNow());
}

void Console::SpeakerOff() { backend_.Speaker(0, ScheduleNow()); }

void Console::SeedRandom() {
  if (fixed_seed_) {
    random_.Seed(*fixed_seed_);
    return;
  }
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  random_.Seed(static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count()));
}

int Console::RandomBelow(int n) { return random_.Below(n); }

std::string Console::Argument(int index) const {
  if (index < 1 || index > ArgumentCount()) return "";
  return arguments_[static_cast<size_t>(index - 1)];
}

TextMode Console::DisplayMode() {
  return backend_.IsColourDisplay() ? screen_.Mode() : TextMode::kMonochrome;
}

}  // namespace zq
