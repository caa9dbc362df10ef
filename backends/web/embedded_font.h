// The VGA 8x16 font (console-data's default8x16.psf), built into the
// program at build time, for pages that have no font files to read.
#pragma once

#include <cstdint>
#include <span>

namespace zq {

// The uncompressed PSF file.
std::span<const uint8_t> EmbeddedFontFile();

}  // namespace zq
