// zanquilo-render-icons: draws the desktop icons and a screenshot from the
// game's own look at build time, so the installed pictures are what the
// window shows and no hand-drawn file has to be kept in step with it.
//   usage: zanquilo-render-icons FONT OUTPUT_DIR SIZE...
// writes OUTPUT_DIR/zanquilo-SIZE.png for each SIZE (a 3 x 3 board on the
// playfield) and OUTPUT_DIR/screenshot.png (a 4 x 4 round, twice the PC
// screen's size). The output depends on nothing but the font and the game.
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "backends/scripted/scripted_backend.h"
#include "backends/shared/raster/psf_font.h"
#include "backends/shared/raster/text_raster.h"
#include "console/console.h"
#include "core/board.h"
#include "display/playfield.h"

namespace {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0xRRGGBB, row after row
  uint32_t At(int x, int y) const {
    return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  }
};

// The playfield of a round on `board` (its layout for the board's size) as
// the window draws it at scale 1.
Image RenderPlayfield(const zq::GlyphAtlas& atlas, const zq::BoardState& board) {
  zq::ScriptedBackend backend;
  backend.SetLinger(1'000'000'000);  // the wipe's pauses are virtual time
  zq::Console con(backend, zq::ConsoleOptions{{}, 1});
  const zq::PlayfieldLook look{"\xDB", 9, false, false};
  // Any wipe would do: the screen after it is the same.
  zq::DrawPlayfield(con, zq::ComputeBoardOrigin(board.size), board, look,
                    zq::WipeKind::kFromCentre);
  Image image{zq::kRasterWidth, zq::kRasterHeight, {}};
  image.pixels.resize(static_cast<size_t>(image.width * image.height));
  zq::RasterizeScreen(con.Screen(), atlas, false, image.pixels);
  for (uint32_t& p : image.pixels) p &= 0xFFFFFF;
  return image;
}

Image Crop(const Image& from, int left, int top, int width, int height) {
  Image out{width, height, {}};
  out.pixels.reserve(static_cast<size_t>(width * height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) out.pixels.push_back(from.At(left + x, top + y));
  return out;
}

// Scales by a box filter: each output pixel is the average of the source
// area it covers, partly covered source pixels by their share. The source is
// first enlarged by whole pixels to at least twice the target, so that
// enlarging keeps the glyphs' edges and shrinking averages them.
Image Resample(const Image& source, int size) {
  const int factor = std::max(1, (2 * size + source.width - 1) / source.width);
  const int sw = source.width * factor, sh = source.height * factor;
  Image out{size, size, {}};
  out.pixels.resize(static_cast<size_t>(size * size));
  // In units of 1 / (size) source pixels, so that every edge is a whole number.
  for (int oy = 0; oy < size; ++oy) {
    for (int ox = 0; ox < size; ++ox) {
      std::array<int64_t, 3> sum{};
      const int64_t x0 = int64_t{ox} * sw, x1 = int64_t{ox + 1} * sw;
      const int64_t y0 = int64_t{oy} * sh, y1 = int64_t{oy + 1} * sh;
      for (int64_t sy = y0 / size; sy * size < y1; ++sy) {
        const int64_t wy = std::min(y1, (sy + 1) * size) - std::max(y0, sy * size);
        for (int64_t sx = x0 / size; sx * size < x1; ++sx) {
          const int64_t wx = std::min(x1, (sx + 1) * size) - std::max(x0, sx * size);
          const uint32_t p =
              source.At(static_cast<int>(sx / factor), static_cast<int>(sy / factor));
          for (int c = 0; c < 3; ++c)
            sum[static_cast<size_t>(c)] += ((p >> (16 - 8 * c)) & 0xFF) * wx * wy;
        }
      }
      const int64_t area = int64_t{sw} * sh;
      uint32_t p = 0;
      for (int c = 0; c < 3; ++c)
        p = (p << 8) | static_cast<uint32_t>((sum[static_cast<size_t>(c)] + area / 2) / area);
      out.pixels[static_cast<size_t>(oy * size + ox)] = p;
    }
  }
  return out;
}

void PutBigEndian(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void PutChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  PutBigEndian(out, static_cast<uint32_t>(data.size()));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  const uLong crc = crc32(0, out.data() + start, static_cast<uInt>(out.size() - start));
  PutBigEndian(out, static_cast<uint32_t>(crc));
}

// An 8-bit RGB PNG with no other chunks (no time, no text): the same
// picture always gives the same bytes.
bool WritePng(const Image& image, const std::string& path) {
  std::vector<uint8_t> raw;
  for (int y = 0; y < image.height; ++y) {
    raw.push_back(0);  // no filter
    for (int x = 0; x < image.width; ++x) {
      const uint32_t p = image.At(x, y);
      raw.push_back(static_cast<uint8_t>(p >> 16));
      raw.push_back(static_cast<uint8_t>(p >> 8));
      raw.push_back(static_cast<uint8_t>(p));
    }
  }
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(packed_size);
  if (compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK)
    return false;
  packed.resize(packed_size);

  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  PutBigEndian(header, static_cast<uint32_t>(image.width));
  PutBigEndian(header, static_cast<uint32_t>(image.height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter, no interlace
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", packed);
  PutChunk(png, "IEND", {});

  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
  return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s FONT OUTPUT_DIR SIZE...\n", argv[0]);
    return 2;
  }
  std::string error;
  const auto font = zq::PsfFont::Load(argv[1], error);
  if (!font) {
    std::fprintf(stderr, "zanquilo-render-icons: %s\n", error.c_str());
    return 1;
  }
  const zq::GlyphAtlas atlas(*font);
  const std::string dir = argv[2];

  // The icon: the solved 3 x 3 board with its shadow, on the playfield
  // colour, in a square around it.
  zq::BoardState board;
  zq::ResetBoard(board, 3);
  const Image field = RenderPlayfield(atlas, board);
  const zq::BoardLayout layout = zq::ComputeBoardOrigin(board.size);
  const int cell = 640 / 40;  // a 40-column text cell is 16 x 16 pixels
  const int first_column = zq::ScreenColumn(layout, 1) - 1;
  const int last_column = zq::ScreenColumn(layout, board.Area()) + 3;  // the shadow
  const int first_row = zq::ScreenRow(layout, 1) - 1;
  const int last_row = zq::ScreenRow(layout, board.Area()) + 2;
  const int width = (last_column - first_column + 1) * cell;
  const int height = (last_row - first_row + 1) * cell;
  const int side = width + cell;  // half a cell of field on the left and right
  const Image square = Crop(field, (first_column - 1) * cell - (side - width) / 2,
                            (first_row - 1) * cell - (side - height) / 2, side, side);
  for (int i = 3; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    if (size < 1 || size > 1024) {
      std::fprintf(stderr, "zanquilo-render-icons: not an icon size: %s\n", argv[i]);
      return 2;
    }
    const std::string path = dir + "/zanquilo-" + std::to_string(size) + ".png";
    if (!WritePng(Resample(square, size), path)) {
      std::fprintf(stderr, "zanquilo-render-icons: cannot write %s\n", path.c_str());
      return 1;
    }
  }

  // The screenshot: a 4 x 4 round a few moves from the usual formation, at
  // twice the size, as the window shows it on a large screen.
  zq::ResetBoard(board, 4);
  for (const zq::Direction move : {zq::kDown, zq::kRight, zq::kDown, zq::kRight, zq::kUp, zq::kLeft,
                                   zq::kDown, zq::kLeft, zq::kUp})
    if (zq::IsLegalMove(board, move)) zq::ApplyMove(board, move);
  const Image round = RenderPlayfield(atlas, board);
  Image shot{2 * round.width, 2 * round.height, {}};
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x) shot.pixels.push_back(round.At(x / 2, y / 2));
  if (!WritePng(shot, dir + "/screenshot.png")) {
    std::fprintf(stderr, "zanquilo-render-icons: cannot write %s/screenshot.png\n", dir.c_str());
    return 1;
  }
  return 0;
}
