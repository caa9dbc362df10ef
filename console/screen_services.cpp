#include "console/screen_services.h"

namespace zq {

void HideCursor(Console& con) { con.Screen().SetCursorVisible(false); }

void Tone(Console& con, int frequency, int duration) {
  con.SpeakerOff();
  con.SpeakerOn(frequency);
  con.Pause(duration);
  con.SpeakerOff();
}

void ClearArea(Console& con, int left, int top, int right, int bottom) {
  con.Screen().ClearArea(left & 0xFF, top & 0xFF, right & 0xFF, bottom & 0xFF);
}

void WriteAt(Console& con, int column, int row, std::string_view text) {
  con.MoveCursor(column & 0xFF, row & 0xFF);
  con.WriteText(text);
}

void PokeString(Console& con, int column, int row, std::string_view text, int foreground,
                int background, int width) {
  // The PC keeps a 16-bit byte offset that wraps for every cell, so a text
  // starting just before the screen (index -1) still reaches (1, 1). Offsets
  // before the screen wrap to the far end of the 64K segment, where the text
  // screen's range check drops them like those past its last cell.
  const int index = (((row & 0xFF) - 1) * static_cast<int16_t>(width) + ((column & 0xFF) - 1));
  const auto attr = static_cast<uint8_t>(((foreground & 0x0F) + 16 * (background & 0x07)) & 0xFF);
  TextScreen& screen = con.Screen();
  int offset = (2 * index) & 0xFFFF;
  for (char c : text) {
    screen.PutCell(offset / 2, Cell{static_cast<uint8_t>(c), attr});
    offset = (offset + 2) & 0xFFFF;
  }
}

}  // namespace zq
