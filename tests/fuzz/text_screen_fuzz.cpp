// The text screen driven by a byte stream of console operations (modes,
// cursor moves, colours, text, numbers, blanked rectangles, direct cell
// writes) with any arguments, each state drawn by the terminal renderer
// for a terminal of any size. Beyond the sanitizers: the cursor stays on
// the screen and the version moves with every change the renderer sees.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "backends/terminal/terminal_renderer.h"
#include "console/text_screen.h"

namespace {

// A property broken: which one, then the crash libFuzzer keeps the input of.
void Require(bool condition, int line = __builtin_LINE()) {
  if (condition) return;
  std::fprintf(stderr, "%s:%d: property broken\n", __FILE__, line);
  std::abort();
}

struct Bytes {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool Done() const { return at >= size; }
  uint8_t Byte() { return at < size ? data[at++] : 0; }
  // Any 16-bit value, negative ones included.
  int Int16() {
    const int low = Byte();
    return static_cast<int16_t>(static_cast<uint16_t>(low | Byte() << 8));
  }
  int32_t Int32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(Byte()) << (8 * i);
    return static_cast<int32_t>(v);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bytes in{data, size};
  zq::TextScreen screen;
  int rows = zq::kScreenRows, columns = zq::kMaxColumns;
  zq::terminal::TerminalRenderer renderer(zq::terminal::TerminalCaps::Xterm16(), rows, columns);
  while (!in.Done()) {
    const uint64_t version = screen.Version();
    bool changes = true;
    switch (in.Byte() % 14) {
      case 0:
        screen.SetMode(static_cast<zq::TextMode>(in.Int16()));
        break;
      case 1: {
        const int column = in.Int16();
        screen.MoveCursor(column, in.Int16());
        changes = false;
        break;
      }
      case 2:
        screen.SetForeground(in.Int16());
        changes = false;
        break;
      case 3:
        screen.SetBackground(in.Int16());
        changes = false;
        break;
      case 4:
        screen.WriteChar(in.Byte());
        break;
      case 5: {
        std::string text;
        for (int n = in.Byte() % 200; n > 0; --n) text.push_back(static_cast<char>(in.Byte()));
        screen.WriteText(text);
        changes = !text.empty();
        break;
      }
      case 6: {
        const int32_t value = in.Int32();
        screen.WriteNumber(value, in.Int16());
        break;
      }
      case 7:
        screen.NewLine();
        changes = false;
        break;
      case 8:
        screen.Clear();
        break;
      case 9: {
        const int left = in.Int16(), top = in.Int16(), right = in.Int16();
        screen.ClearArea(left, top, right, in.Int16());
        changes = false;
        break;
      }
      case 10: {
        const int index = in.Int16();
        const uint8_t ch = in.Byte();
        screen.PutCell(index, zq::Cell{ch, in.Byte()});
        changes = false;
        break;
      }
      case 11:
        screen.SetCursorVisible(in.Byte() & 1);
        changes = false;
        break;
      case 12: {
        rows = in.Byte();
        columns = in.Int16() & 0x1FF;
        renderer.Resize(rows, columns);
        changes = false;
        break;
      }
      default: {
        renderer.Frame(screen);
        // On a terminal that holds the screen, the frame drawn whole again.
        if (rows >= zq::kScreenRows && columns >= zq::kMaxColumns)
          Require(!renderer.Redraw().empty());
        changes = false;
        break;
      }
    }
    Require(screen.Width() == 40 || screen.Width() == 80);
    Require(screen.CursorColumn() >= 1 && screen.CursorColumn() <= screen.Width());
    Require(screen.CursorRow() >= 1 && screen.CursorRow() <= screen.Height());
    if (changes) Require(screen.Version() > version);
  }
  renderer.Frame(screen);
  return 0;
}
