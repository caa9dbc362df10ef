// The wipe patterns, written once against a small canvas so that the same
// code paints the console and, in tests, a recorder that sees each cell.
#pragma once

#include <cstdint>
#include <string_view>

#include "presentation/wipes.h"

namespace zq {

class Console;

class WipeCanvas {
 public:
  virtual ~WipeCanvas() = default;
  virtual void Paint(int column, int row) = 0;
  // A pause of `duration` ms, sounding `frequency` Hz when sound is on.
  virtual void Hold(int frequency, int duration) = 0;
  virtual int RandomBelow(int n) = 0;
  virtual bool Sound() const = 0;
};

// Paints the fill text straight into the 40-column screen in one colour on
// black; holds are tones or silent pauses of the same length.
class ConsoleWipeCanvas : public WipeCanvas {
 public:
  ConsoleWipeCanvas(Console& con, std::string_view fill, int colour, bool sound)
      : con_(con), fill_(fill), colour_(colour), sound_(sound) {}
  void Paint(int column, int row) override;
  void Hold(int frequency, int duration) override;
  int RandomBelow(int n) override;
  bool Sound() const override { return sound_; }

 private:
  Console& con_;
  std::string_view fill_;
  int colour_;
  bool sound_;
};

// kRandom draws one of the five from the canvas; a value that names no
// effect does nothing.
void RunWipe(WipeCanvas& canvas, WipeKind kind);
void RunWipeFromCentre(WipeCanvas& canvas);
void RunWipeAcross(WipeCanvas& canvas);
void RunWipeDown(WipeCanvas& canvas);
void RunWipeToSeams(WipeCanvas& canvas);
void RunWipeInBlinds(WipeCanvas& canvas);

}  // namespace zq
