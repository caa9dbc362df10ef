/*
 * Resamples a 640 x 400 picture to another size through tables worked out once, in the
 * constructor. Each axis becomes taps (the source pixel a target pixel shows, and how much of the
 * next), which are then inverted into spans (the target pixels that show a source pixel). Scale
 * reads the taps to draw a rectangle of the result; Covering reads the spans to turn a changed
 * source rectangle into the target rectangle to redraw. Both leave the tables as they are.
 */
#include "backends/shared/raster/sharp_scaler.h"

#include <algorithm>
#include <cmath>

namespace zq {

// The spans are computed from the taps, so x_ and y_ must stay declared before x_spans_ and
// y_spans_: members are initialised in declaration order.
SharpScaler::SharpScaler(int width, int height)
    : x_(Axis(kRasterWidth, width)),
      y_(Axis(kRasterHeight, height)),
      x_spans_(Spans(x_, kRasterWidth)),
      y_spans_(Spans(y_, kRasterHeight)) {}

std::vector<SharpScaler::Tap> SharpScaler::Axis(int source, int target) {
  std::vector<Tap> taps(static_cast<size_t>(std::max(target, 0)));
  const double scale = static_cast<double>(target) / source;
  // Within half a target pixel of a source pixel's edge the picture blends
  // into the next source pixel, over the width of one target pixel;
  // elsewhere it is the source pixel itself.
  const double inner = std::max(0.0, 0.5 - 0.5 / scale);
  for (int t = 0; t < target; ++t) {
    const double u = (t + 0.5) / scale;  // where the target pixel's centre lies
    const double pixel = std::floor(u);
    const double from_centre = u - pixel - 0.5;
    // Zero in the flat middle of a source pixel. At scale 1.5 inner is 1/6; target pixel 1 has u =
    // 1 and from_centre = -0.5, so beyond is -1/3 and the position becomes 1 - 0.5 = 0.5: half of
    // source pixel 0, half of pixel 1.
    const double beyond = from_centre - std::clamp(from_centre, -inner, inner);
    // Between the centres of this source pixel and the next (or previous).
    const double at = pixel + beyond * std::max(scale, 1.0);
    double first = std::floor(at);
    auto weight = static_cast<int>(std::lround((at - first) * 256));
    // A position just below a whole number floors one too low, with a fraction that rounds to 256;
    // it is carried into the next pixel as weight 0.
    if (weight == 256) {
      first += 1;
      weight = 0;
    }
    if (first < 0) {
      first = 0;
      weight = 0;
    }
    // The last source pixel has no next one: with a weight left here, Spans and Scale would index
    // one past the end.
    if (first >= source - 1) {
      first = source - 1;
      weight = 0;
    }
    taps[static_cast<size_t>(t)] = Tap{static_cast<uint16_t>(first), static_cast<uint16_t>(weight)};
  }
  return taps;
}

std::vector<SharpScaler::Span> SharpScaler::Spans(const std::vector<Tap>& taps, int source) {
  std::vector<Span> spans(static_cast<size_t>(source));
  auto touch = [&spans](size_t s, int t) {
    Span& span = spans[s];
    // Targets arrive in ascending order, so the first touch sets both ends and later ones only
    // move last.
    if (span.last < span.first) span.first = t;
    span.last = t;
  };
  for (size_t t = 0; t < taps.size(); ++t) {
    touch(taps[t].first, static_cast<int>(t));
    if (taps[t].weight != 0) touch(taps[t].first + 1u, static_cast<int>(t));
  }
  return spans;
}

CellRect SharpScaler::Covering(const CellRect& source) const {
  const int x0 = std::clamp(source.x, 0, kRasterWidth - 1);
  const int x1 = std::clamp(source.x + source.w - 1, 0, kRasterWidth - 1);
  const int y0 = std::clamp(source.y, 0, kRasterHeight - 1);
  const int y1 = std::clamp(source.y + source.h - 1, 0, kRasterHeight - 1);
  if (source.w <= 0 || source.h <= 0 || x_.empty() || y_.empty()) return CellRect{0, 0, 0, 0};
  const int left = x_spans_[static_cast<size_t>(x0)].first;
  const int right = x_spans_[static_cast<size_t>(x1)].last;
  const int top = y_spans_[static_cast<size_t>(y0)].first;
  const int bottom = y_spans_[static_cast<size_t>(y1)].last;
  if (right < left || bottom < top) return CellRect{0, 0, 0, 0};
  return CellRect{left, top, right - left + 1, bottom - top + 1};
}

namespace {

// a and b mixed byte by byte, b weighing w / 256.
inline uint32_t Mix(uint32_t a, uint32_t b, uint32_t w) {
  if (w == 0 || a == b) return a;
  const uint32_t v = 256 - w;
  // Two channels share each multiplication, 16 bits apart. The weights add up to 256, so a channel
  // reaches at most 255 * 256 = 65280 and cannot carry into its neighbour.
  const uint32_t even = (((a & 0x00FF00FF) * v + (b & 0x00FF00FF) * w) >> 8) & 0x00FF00FF;
  const uint32_t odd = ((((a >> 8) & 0x00FF00FF) * v + ((b >> 8) & 0x00FF00FF) * w)) & 0xFF00FF00;
  return even | odd;
}

}  // namespace

void SharpScaler::Scale(const uint32_t* source, int source_pitch, const CellRect& area,
                        uint32_t* out, int out_pitch) const {
  const int x0 = std::max(area.x, 0), x1 = std::min(area.x + area.w, Width());
  const int y0 = std::max(area.y, 0), y1 = std::min(area.y + area.h, Height());
  const uint32_t* previous = nullptr;  // the last line drawn, and its tap
  Tap previous_row{0, 1};
  for (int ty = y0; ty < y1; ++ty) {
    const Tap row = y_[static_cast<size_t>(ty)];
    // Shifted back by area.x so that line[tx] takes the picture's own column, as x_ does.
    uint32_t* line = out + static_cast<ptrdiff_t>(ty - area.y) * out_pitch - area.x;
    // Inside a block the lines repeat: copied, not blended again.
    if (previous != nullptr && row.weight == 0 && previous_row.weight == 0 &&
        row.first == previous_row.first) {
      std::copy(previous + x0, previous + x1, line + x0);
      continue;
    }
    previous = line;
    previous_row = row;
    const uint32_t* upper = source + static_cast<ptrdiff_t>(row.first) * source_pitch;
    // With no weight the row below is not read; below the last source row there is none.
    const uint32_t* lower = row.weight != 0 ? upper + source_pitch : upper;
    for (int tx = x0; tx < x1; ++tx) {
      const Tap column = x_[static_cast<size_t>(tx)];
      const uint32_t* a = upper + column.first;
      const uint32_t* b = lower + column.first;
      if (column.weight == 0) {
        line[tx] = Mix(*a, *b, row.weight);
      } else {
        line[tx] = Mix(Mix(a[0], a[1], column.weight), Mix(b[0], b[1], column.weight), row.weight);
      }
    }
  }
}

}  // namespace zq
