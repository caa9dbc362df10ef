// The 640 x 400 screen at any size, sharp: each screen pixel becomes a block
// of whole target pixels, and only where two blocks meet is one target pixel
// (one row, one column) a blend of the two, weighted by how much of it each
// covers. That is bilinear filtering of the picture scaled up by the whole
// factor first ("sharp bilinear"): no blur at any factor, and no uneven
// pixel widths as plain nearest-neighbour scaling by 1.7 would give.
// Pure, so it is tested without a window.
#pragma once

#include <cstdint>
#include <vector>

#include "backends/shared/raster/text_raster.h"

namespace zq {

class SharpScaler {
 public:
  // Scales to a picture of width x height (its shape the screen's, give or
  // take a pixel: PlaceScreen).
  SharpScaler(int width, int height);

  int Width() const { return static_cast<int>(x_.size()); }
  int Height() const { return static_cast<int>(y_.size()); }

  // The part of the picture (its own coordinates) that shows any of the
  // source pixels in `source` (a rectangle of the 640 x 400 screen).
  CellRect Covering(const CellRect& source) const;

  // The picture's rectangle `area` from the 640 x 400 source (32-bit
  // pixels, `source_pitch` apart; each byte blended on its own, so any
  // 8-bit-per-channel format), into `out` (its first pixel is the area's
  // top left, rows `out_pitch` apart).
  void Scale(const uint32_t* source, int source_pitch, const CellRect& area, uint32_t* out,
             int out_pitch) const;

 private:
  // A target pixel along one axis: the source pixel it shows, and the weight
  // (0 to 256) of the next one blended in; 0 inside a block.
  struct Tap {
    uint16_t first;
    uint16_t weight;
  };
  static std::vector<Tap> Axis(int source, int target);
  // For each source pixel along an axis, the first and last target pixel
  // that shows any of it.
  struct Span {
    int first = 0, last = -1;
  };
  static std::vector<Span> Spans(const std::vector<Tap>& taps, int source);

  std::vector<Tap> x_, y_;
  std::vector<Span> x_spans_, y_spans_;
};

}  // namespace zq
