#include "backends/terminal/terminal_mapping.h"

#include <cerrno>
#include <cstring>

#include "console/cp437.h"

namespace zq::terminal {

CursesColour MapPcColour(int pc_colour, int terminal_colours) {
  const int low = pc_colour & 7;
  const int swapped = ((low & 1) << 2) | (low & 2) | ((low & 4) >> 2);
  const bool bright = (pc_colour & 8) != 0;
  if (!bright) return CursesColour{swapped, false};
  if (terminal_colours >= 16) return CursesColour{swapped + 8, false};
  return CursesColour{swapped, true};
}

namespace {

constexpr uint8_t kSingleLine = 0xC4;  // ─
constexpr uint8_t kDoubleLine = 0xCD;  // ═
constexpr uint8_t kFullBlock = 0xDB;

// What the right column of a cell shows: its horizontal line for glyphs with
// a right-hand arm, the glyph again for blocks and shades, else a space.
uint8_t RightHalf(uint8_t ch) {
  switch (ch) {
    case 0xC4:  // ─
    case 0xDA:  // ┌
    case 0xC2:  // ┬
    case 0xC3:  // ├
    case 0xC5:  // ┼
    case 0xC0:  // └
    case 0xC1:  // ┴
    case 0xD6:  // ╓
    case 0xC7:  // ╟
    case 0xD2:  // ╥
    case 0xD7:  // ╫
    case 0xD3:  // ╙
    case 0xD0:  // ╨
      return kSingleLine;
    case 0xCD:  // ═
    case 0xC9:  // ╔
    case 0xCB:  // ╦
    case 0xCC:  // ╠
    case 0xCE:  // ╬
    case 0xC8:  // ╚
    case 0xCA:  // ╩
    case 0xD5:  // ╒
    case 0xC6:  // ╞
    case 0xD1:  // ╤
    case 0xD8:  // ╪
    case 0xD4:  // ╘
    case 0xCF:  // ╧
      return kDoubleLine;
    case 0xDB:  // █
    case 0xDC:  // ▄
    case 0xDF:  // ▀
    case 0xB0:  // ░
    case 0xB1:  // ▒
    case 0xB2:  // ▓
      return ch;
    case 0xDE:  // ▐ covers the right column only
      return kFullBlock;
    default:
      return ' ';
  }
}

bool IsDigit(uint8_t ch) { return ch >= '0' && ch <= '9'; }

}  // namespace

std::array<uint8_t, 2> WideGlyphs(uint8_t ch) {
  if (ch == 0xDD) return {kFullBlock, ' '};  // ▌ covers the left column only
  if (ch == 0xDE) return {' ', kFullBlock};
  return {ch, RightHalf(ch)};
}

void MapWideRow(std::span<const Cell> row, std::span<TermCell> out) {
  const size_t n = row.size();
  size_t i = 0;
  while (i < n) {
    if (!IsDigit(row[i].ch)) {
      const auto glyphs = WideGlyphs(row[i].ch);
      out[2 * i] = TermCell{glyphs[0], row[i].attr};
      out[2 * i + 1] = TermCell{glyphs[1], row[i].attr};
      ++i;
      continue;
    }
    size_t end = i;
    while (end < n && IsDigit(row[end].ch)) ++end;
    const size_t len = end - i;
    for (size_t k = 2 * i; k < 2 * end; ++k) out[k] = TermCell{' ', row[k / 2].attr};
    // Digit j of the run stands len - 1 - j columns right of the start of
    // its own cell: the last digit in its own left column, the others packed
    // before it.
    for (size_t j = 0; j < len; ++j)
      out[2 * i + len - 1 + j] = TermCell{row[i + j].ch, row[i + j].attr};
    i = end;
  }
}

ColourMode ChooseColourMode(const ColourSources& sources) {
  const std::string setting = sources.setting != nullptr ? sources.setting : "";
  if (setting == "vga") return ColourMode::kVga;
  if (setting == "256") return ColourMode::kFixed256;
  const ColourMode palette = sources.colours >= 16 ? ColourMode::kPalette16 : ColourMode::kPalette8;
  if (setting == "16") return palette;
  const std::string said = sources.colorterm != nullptr ? sources.colorterm : "";
  if (said == "truecolor" || said == "24bit" || sources.rgb) return ColourMode::kVga;
  if (sources.colours >= 256) return ColourMode::kFixed256;
  return palette;
}

CellLook LookOf(TermCell cell) {
  const uint8_t fg = cell.attr & 0x0F;
  const uint8_t bg = (cell.attr >> 4) & 0x07;
  if (cell.ch == ' ' || cell.ch == 0 || cell.ch == 0xFF) return CellLook{' ', kNoForeground, bg};
  if (cell.ch == kFullBlock) return CellLook{' ', kNoForeground, fg};
  return CellLook{cell.ch, fg, bg};
}

std::string DescribeSetupFailure(const SetupFailure& failure) {
  const std::string name = "\"" + failure.term + "\"";
  const std::string reason =
      failure.error_number != 0 ? std::string(std::strerror(failure.error_number)) : "";
  if (failure.loaded)
    return "cannot set up the terminal " + name + (reason.empty() ? "" : ": " + reason);
  if (failure.term.empty()) return "TERM is not set: the terminal type is unknown";
  // Lack of memory (or of file descriptors) while loading the description
  // is not an unknown type: say what failed.
  if (failure.error_number == ENOMEM || failure.error_number == EMFILE ||
      failure.error_number == ENFILE)
    return "cannot load the terminal description for " + name + " (TERM): " + reason;
  if (failure.result < 0)
    return "no terminal descriptions (terminfo) found for " + name + " (TERM)";
  if (failure.result > 0) return "the terminal " + name + " (TERM) cannot place the cursor";
  return "unknown terminal type " + name + " (TERM)";
}

}  // namespace zq::terminal
