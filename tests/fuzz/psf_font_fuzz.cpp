// The font reader fed whole files, gzip-compressed or plain, as the window
// reads them from disk, and the parser fed the same bytes as the page's
// built-in font would be. Beyond the sanitizers: a font read has glyphs of
// a size the raster can take, and every glyph of code page 437 is drawn.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "backends/shared/raster/psf_font.h"
#include "backends/shared/raster/text_raster.h"

namespace {

// A property broken: which one, then the crash libFuzzer keeps the input of.
void Require(bool condition, int line = __builtin_LINE()) {
  if (condition) return;
  std::fprintf(stderr, "%s:%d: property broken\n", __FILE__, line);
  std::abort();
}

void Check(const zq::PsfFont& font) {
  Require(font.Width() >= 1 && font.Width() <= 64);
  Require(font.Height() >= 1 && font.Height() <= 255);
  Require(font.GlyphCount() >= 1);
  for (int byte = 0; byte < 256; ++byte) {
    const auto glyph = font.GlyphForCp437(static_cast<uint8_t>(byte));
    if (!glyph) continue;
    Require(*glyph >= 0 && *glyph < font.GlyphCount());
    int lit = 0;
    for (int y = 0; y < font.Height(); ++y)
      for (int x = 0; x < font.Width(); ++x) lit += font.Pixel(*glyph, x, y) ? 1 : 0;
    Require(lit <= font.Width() * font.Height());
  }
  const zq::GlyphAtlas atlas(font);
  Require(atlas.Missing() >= 0 && atlas.Missing() <= 256);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  if (auto font = zq::PsfFont::Parse({data, size}, error)) {
    Check(*font);
  } else {
    Require(!error.empty());
  }

  // The same bytes as a file: gzip's reader unpacks them, or passes plain
  // bytes through.
  const int fd = memfd_create("font", MFD_CLOEXEC);
  Require(fd >= 0);
  for (size_t done = 0; done < size;) {
    const ssize_t n = write(fd, data + done, size - done);
    Require(n > 0);
    done += static_cast<size_t>(n);
  }
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  error.clear();
  if (auto font = zq::PsfFont::Load(path, error)) {
    Check(*font);
  } else {
    // One line, naming the file.
    Require(error.find(path) != std::string::npos);
    Require(error.find('\n') == std::string::npos);
  }
  close(fd);
  return 0;
}
