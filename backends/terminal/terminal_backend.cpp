#include "backends/terminal/terminal_backend.h"

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <utility>

#include "backends/terminal/fixed_colours.h"
#include "backends/terminal/terminal_mapping.h"
#include "console/cp437.h"
#include "console/vga_palette.h"

namespace zq {

namespace {

using terminal::TerminalSession;

// The SGR parameters inside ESC [ ... m, or nothing for a string of
// another form.
std::optional<std::string> SgrParameters(const std::string& escape) {
  if (escape.size() < 4 || escape.compare(0, 2, "\033[") != 0 || escape.back() != 'm')
    return std::nullopt;
  const std::string params = escape.substr(2, escape.size() - 3);
  if (params.find_first_not_of("0123456789;") != std::string::npos) return std::nullopt;
  return params;
}

std::string RgbParameters(int layer, uint32_t rgb) {
  return std::to_string(layer) + ";2;" + std::to_string(rgb >> 16) + ";" +
         std::to_string((rgb >> 8) & 0xFF) + ";" + std::to_string(rgb & 0xFF);
}

// What the direct path needs of the terminal, or nothing when it cannot
// drive it: cursor addressing, colours and bold in ECMA-48's forms, no
// delays, and no scroll when the bottom right corner is written.
std::optional<terminal::TerminalCaps> DirectCaps(const TerminalSession& session, int colours,
                                                 terminal::ColourMode mode) {
  using terminal::ColourMode;
  if (session.Format("cup", 4, 6) != "\033[5;7H") return std::nullopt;
  for (const char* name : {"cup", "clear", "sgr0"})
    if (session.Padded(name)) return std::nullopt;
  if (session.Flag("am") && !session.Flag("xenl")) return std::nullopt;
  terminal::TerminalCaps caps;
  caps.clear = session.String("clear");
  if (caps.clear.empty()) return std::nullopt;
  caps.mode = mode;
  caps.reverse = SgrParameters(session.String("rev")).value_or("");
  const std::array<uint8_t, 16> fixed =
      mode == ColourMode::kFixed256 ? terminal::kFixedColoursForPc : std::array<uint8_t, 16>{};
  for (int pc = 0; pc < 16; ++pc) {
    const auto i = static_cast<size_t>(pc);
    if (mode == ColourMode::kVga) {
      caps.fg[i] = RgbParameters(38, kVgaPalette[i]);
      caps.bg[i] = RgbParameters(48, kVgaPalette[i]);
      continue;
    }
    if (mode == ColourMode::kFixed256) {
      // Terminfo's own form on a 256-colour terminal; else (asked for on a
      // terminal that says otherwise) the form every 256-colour terminal
      // takes.
      const std::string index = std::to_string(fixed[i]);
      caps.fg[i] = "38;5;" + index;
      caps.bg[i] = "48;5;" + index;
      if (colours == 256) {
        caps.fg[i] = SgrParameters(session.Format("setaf", fixed[i])).value_or(caps.fg[i]);
        caps.bg[i] = SgrParameters(session.Format("setab", fixed[i])).value_or(caps.bg[i]);
      }
      continue;
    }
    const int palette = mode == ColourMode::kPalette16 ? 16 : 8;
    const auto colour = terminal::MapPcColour(pc, palette);
    const auto fg = SgrParameters(session.Format("setaf", colour.colour));
    const auto bg = SgrParameters(session.Format("setab", colour.colour));
    if (!fg || !bg) return std::nullopt;
    caps.fg[i] = *fg;
    caps.bg[i] = *bg;  // with 8 colours, a bright background's dark colour
    caps.fg_bold[i] = colour.bold;
    caps.bg_reverse[i] = colour.bold && !caps.reverse.empty();
  }
  caps.bold = SgrParameters(session.String("bold")).value_or("");
  if (caps.bold.empty()) caps.bg_reverse.fill(false);  // reverse would show the dark colour
  caps.civis = session.String("civis");
  caps.cnorm = session.String("cnorm");
  caps.backspace = session.String("cub1") == "\b";
  for (int ch = 0; ch < 256; ++ch) {
    const int width = wcwidth(static_cast<wchar_t>(Cp437ToUnicode(static_cast<uint8_t>(ch))));
    caps.advance[static_cast<size_t>(ch)] = static_cast<int8_t>(width);
  }
  return caps;
}

}  // namespace

std::unique_ptr<TerminalBackend> TerminalBackend::Create(std::string& error) {
  auto session = TerminalSession::Open(error);
  if (!session) return nullptr;
  std::unique_ptr<TerminalBackend> backend(new TerminalBackend(std::move(session)));
  if (!backend->Start(error)) return nullptr;
  return backend;
}

TerminalBackend::TerminalBackend(std::unique_ptr<TerminalSession> session)
    : session_(std::move(session)) {}

bool TerminalBackend::Start(std::string& error) {
  // Audio before the terminal is taken, so whatever the audio libraries
  // print lands on the normal screen rather than in the middle of the game.
#ifdef ZQ_HAVE_SDL
  speaker_ = MakeSpeaker();
#endif

  decoder_ = terminal::KeyDecoder(
      terminal::KeySequencesOf([this](const char* name) { return session_->String(name); }));
  if (!session_->Utf8() && MB_CUR_MAX == 1) {
    std::array<char32_t, 128> high{};
    for (int b = 0x80; b < 0x100; ++b) {
      const wint_t c = btowc(b);
      high[static_cast<size_t>(b - 0x80)] = c == WEOF ? 0 : static_cast<char32_t>(c);
    }
    decoder_.SetSingleByteCharset(high);
  }

  const int colours = session_->Number("colors");
  colour_ =
      colours >= 8 && !session_->String("setab").empty() && !session_->String("setaf").empty();
  // Mouse reports while the game runs: presses and releases, in the SGR
  // form where the terminal offers it (its description's XM says how, or
  // 1006 is asked for alongside the older form, which terminals without it
  // ignore).
  std::string mouse_on = session_->Format("XM", 1);
  std::string mouse_off = session_->Format("XM", 0);
  if (mouse_on.empty() || mouse_off.empty()) {
    mouse_on = "\033[?1000h\033[?1006h";
    mouse_off = "\033[?1006l\033[?1000l";
  }
  if (mouse_on.find("1005") != std::string::npos && mouse_on.find("1006") == std::string::npos)
    decoder_.SetMouseCoordinates(terminal::MouseCoordinates::kUtf8);
  // The way in and the way back: the alternate screen, the keypad sending
  // its keys, the mouse reported; on the way back no mouse reports, normal
  // colours and a visible cursor.
  const std::string enter = session_->String("smcup") + session_->String("smkx") + mouse_on;
  const std::string leave = mouse_off + session_->String("rmkx") + session_->String("sgr0") +
                            session_->String("rmcup") + session_->String("cnorm");
  if (!colour_) {
    // The monochrome display the game refuses: nothing is drawn, and the
    // apology goes on the normal screen once the terminal is given back.
    refusal_clear_ = session_->String("clear");
    session_->Begin("", "");
    return true;
  }
  const auto [rows, columns] = session_->Size();
  const terminal::ColourMode mode =
      terminal::ChooseColourMode({std::getenv("ZANQUILO_COLOURS"), std::getenv("COLORTERM"),
                                  session_->Flag("RGB") || session_->Flag("Tc"), colours});
  if (auto caps = session_->Utf8() ? DirectCaps(*session_, colours, mode) : std::nullopt) {
    renderer_.emplace(*caps, rows, columns);
  } else {
    if (session_->StartCurses() == nullptr) {
      error = "cannot set up the terminal with curses";
      return false;
    }
    curses_ = std::make_unique<terminal::CursesScreen>(session_->Utf8(), colours, mode);
  }
  session_->Begin(enter, leave);
  return true;
}

TerminalBackend::~TerminalBackend() { session_->End(); }

void TerminalBackend::Finish(const TextScreen& /*final_screen*/, int exit_code) {
  session_->End();
  speaker_.reset();
  // The game cleared the screen before its apology on a monochrome display:
  // the normal screen is cleared as well, so no old output stands above it.
  if (exit_code == 0 && !refusal_clear_.empty()) {
    std::fputs(refusal_clear_.c_str(), stdout);
    std::fflush(stdout);
  }
}

// --- the screen ---

void TerminalBackend::Show(const TextScreen& screen) {
  if (renderer_) {
    session_->Write(renderer_->Frame(screen));
    decoder_.SetLayout(renderer_->Layout());
  } else if (curses_) {
    curses_->Frame(screen);
    decoder_.SetLayout(curses_->Layout());
  }
}

void TerminalBackend::Catch() {
  const bool resized = session_->TakeResized();
  const bool resumed = session_->TakeResumed();
  if (!resized && !resumed) return;
  if (resized) {
    const auto [rows, columns] = session_->Size();
    if (renderer_) renderer_->Resize(rows, columns);
    if (curses_) curses_->Resize(rows, columns);
  } else {
    if (renderer_) renderer_->Invalidate();
    if (curses_) curses_->Redraw();
  }
  // Animations present without reading keys, and the goal view waits for a
  // key without presenting: the last frame is drawn again at once.
  if (renderer_) {
    session_->Write(renderer_->Redraw());
    decoder_.SetLayout(renderer_->Layout());
  }
  if (curses_) decoder_.SetLayout(curses_->Layout());
}

void TerminalBackend::Present(const TextScreen& screen) {
  if (!colour_) return;
  Catch();
  if (have_screen_ && screen.Version() == last_version_) return;
  have_screen_ = true;
  last_version_ = screen.Version();
  Show(screen);
}

// --- keys ---

void TerminalBackend::Pump() {
  Catch();
  const Millis now = Now();
  if (decoder_.Empty()) {
    // Without a call to the terminal while nothing waits, and at most once
    // a millisecond.
    if (now == last_empty_poll_) return;
    if (!session_->InputWaiting()) {
      last_empty_poll_ = now;
      return;
    }
  }
  decoder_.Feed(session_->Read(), now);
  Decode(now);
}

void TerminalBackend::Decode(Millis now) {
  while (auto input = decoder_.Next(now)) {
    if (const auto* key = std::get_if<KeyEvent>(&*input)) {
      keys_.push_back(*key);
    } else {
      clicks_.push_back(std::get<Click>(*input));
    }
  }
}

std::optional<KeyEvent> TerminalBackend::PollKey() {
  if (keys_.empty()) Pump();
  if (keys_.empty()) {
    // A key begun and not yet told apart (an Esc alone, or the first bytes
    // of a sequence) came before this look: it is told within its time out,
    // counted from when it came, and a key that came before the look acts
    // at this look.
    if (const std::optional<Millis> deadline = decoder_.Deadline()) {
      if (session_->Wait(deadline, true) == TerminalSession::Woken::kInput) last_empty_poll_ = -1;
      Pump();
    }
  }
  if (keys_.empty()) return std::nullopt;
  const KeyEvent key = keys_.front();
  keys_.pop_front();
  return key;
}

std::optional<Click> TerminalBackend::TakeClick() {
  if (clicks_.empty()) Pump();
  if (clicks_.empty()) return std::nullopt;
  const Click click = clicks_.front();
  clicks_.pop_front();
  return click;
}

std::optional<KeyEvent> TerminalBackend::WaitKey() {
  for (;;) {
    if (auto key = PollKey()) return key;
    if (session_->BreakPending() || session_->Termination()) return std::nullopt;
    // Until a key, a signal, or the moment a held Esc becomes the Esc key.
    if (session_->Wait(decoder_.Deadline(), true) == TerminalSession::Woken::kInput)
      last_empty_poll_ = -1;
  }
}

// --- time and speaker ---

Millis TerminalBackend::Now() { return TerminalSession::Now(); }

void TerminalBackend::SleepUntil(Millis t) {
  // The game looks for a key after nearly every pause: watching standard
  // input while asleep answers that look (within the same millisecond, as
  // PollKey's own looks) without another system call. Input that comes is
  // read and decoded at once, stamped with the time it came: an Esc pressed
  // early in a pause is the Esc key by the pause's end.
  bool watch_input = true;
  for (;;) {
    if (session_->Termination()) return;
    switch (session_->Wait(t, watch_input)) {
      case TerminalSession::Woken::kDeadline:
        // Woken at the deadline: the millisecond PollKey will most likely see.
        if (decoder_.Empty()) last_empty_poll_ = t;
        return;
      case TerminalSession::Woken::kInput: {
        last_empty_poll_ = -1;
        Catch();
        const std::string bytes = session_->Read();
        // Nothing to read though the input was ready: its end, which the
        // next look reports; the rest of the sleep watches only signals.
        if (bytes.empty()) {
          watch_input = false;
          break;
        }
        const Millis now = Now();
        decoder_.Feed(bytes, now);
        Decode(now);
        break;
      }
      case TerminalSession::Woken::kSignal:
        Catch();
        break;
    }
  }
}

void TerminalBackend::Speaker(int frequency, Millis at) {
  if (speaker_) speaker_->Event(frequency, at);
}

// --- signals ---

bool TerminalBackend::TakeBreak() { return session_->TakeBreak(); }

std::optional<int> TerminalBackend::PendingTermination() { return session_->Termination(); }

}  // namespace zq
