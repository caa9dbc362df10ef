// zanquilo-render-icons: writes the icons (backends/shared/icon, the
// window's own drawer) and a screenshot from the game's own look at build
// time, so the installed pictures are what the window shows and no
// hand-drawn file has to be kept in step with it.
//   usage: zanquilo-render-icons FONT OUTPUT_DIR SIZE...
//          zanquilo-render-icons --page FONT OUTPUT_DIR SIZE...
// The first writes OUTPUT_DIR/zanquilo-SIZE.png for each SIZE and
// OUTPUT_DIR/screenshot.png (a 4 x 4 round, twice the PC screen's size); the
// second, the page's icons, OUTPUT_DIR/icon-SIZE.png and the maskable
// icon-maskable-SIZE.png. The output depends on nothing but the font and
// the game.
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "backends/scripted/scripted_backend.h"
#include "backends/shared/icon/icon.h"
#include "backends/shared/raster/psf_font.h"
#include "backends/shared/raster/text_raster.h"
#include "console/console.h"
#include "core/board.h"
#include "display/playfield.h"

namespace {

// The playfield of a round on `board` (its layout for the board's size) as
// the window draws it at scale 1.
zq::Image RenderPlayfield(const zq::GlyphAtlas& atlas, const zq::BoardState& board) {
  zq::ScriptedBackend backend;
  backend.SetLinger(1'000'000'000);  // the wipe's pauses are virtual time
  zq::Console con(backend, zq::ConsoleOptions{{}, 1});
  const zq::PlayfieldLook look{"\xDB", 9, false, false};
  // Any wipe would do: the screen after it is the same.
  zq::DrawPlayfield(con, zq::ComputeBoardOrigin(board.size), board, look,
                    zq::WipeKind::kFromCentre);
  zq::Image image{zq::kRasterWidth, zq::kRasterHeight, {}};
  image.pixels.resize(static_cast<size_t>(image.width * image.height));
  zq::RasterizeScreen(con.Screen(), atlas, false, image.pixels);
  for (uint32_t& p : image.pixels) p &= 0xFFFFFF;
  return image;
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
bool WritePng(const zq::Image& image, const std::string& path) {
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

bool Fail(const std::string& what) {
  std::fprintf(stderr, "zanquilo-render-icons: %s\n", what.c_str());
  return false;
}

// The sizes from the command line, each 1 to 1024.
bool ReadSizes(int argc, char** argv, int first, std::vector<int>& sizes) {
  for (int i = first; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    if (size < 1 || size > 1024) return Fail(std::string("not an icon size: ") + argv[i]);
    sizes.push_back(size);
  }
  return true;
}

bool WriteIcon(const zq::Image& image, const std::string& path) {
  return WritePng(image, path) || Fail("cannot write " + path);
}

// The screenshot: a 4 x 4 round a few moves from the usual formation, at
// twice the size, as the window shows it on a large screen.
bool WriteScreenshot(const zq::GlyphAtlas& atlas, const std::string& dir) {
  zq::BoardState board;
  zq::ResetBoard(board, 4);
  for (const zq::Direction move : {zq::kDown, zq::kRight, zq::kDown, zq::kRight, zq::kUp, zq::kLeft,
                                   zq::kDown, zq::kLeft, zq::kUp})
    if (zq::IsLegalMove(board, move)) zq::ApplyMove(board, move);
  const zq::Image round = RenderPlayfield(atlas, board);
  zq::Image shot{2 * round.width, 2 * round.height, {}};
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x) shot.pixels.push_back(round.At(x / 2, y / 2));
  return WriteIcon(shot, dir + "/screenshot.png");
}

}  // namespace

int main(int argc, char** argv) {
  const bool page = argc > 1 && std::string(argv[1]) == "--page";
  const int first = page ? 2 : 1;
  if (argc < first + 3) {
    std::fprintf(stderr, "usage: %s [--page] FONT OUTPUT_DIR SIZE...\n", argv[0]);
    return 2;
  }
  std::vector<int> sizes;
  if (!ReadSizes(argc, argv, first + 2, sizes)) return 2;
  std::string error;
  const auto font = zq::PsfFont::Load(argv[first], error);
  if (!font) {
    Fail(error);
    return 1;
  }
  const zq::GlyphAtlas atlas(*font);
  const std::string dir = argv[first + 1];
  for (const int size : sizes) {
    // DIR/<kind>-SIZE.png
    const auto path = [&](const char* kind) {
      std::string out = dir;
      out.append("/").append(kind).append("-").append(std::to_string(size)).append(".png");
      return out;
    };
    if (page) {
      if (!WriteIcon(zq::PlainIcon(atlas, size), path("icon")) ||
          !WriteIcon(zq::MaskableIcon(atlas, size), path("icon-maskable")))
        return 1;
    } else if (!WriteIcon(zq::PlainIcon(atlas, size), path("zanquilo"))) {
      return 1;
    }
  }
  return page || WriteScreenshot(atlas, dir) ? 0 : 1;
}
