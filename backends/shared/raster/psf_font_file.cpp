// Reading a font file, gzip-compressed or plain, through zlib. Kept apart
// from the parser, which needs no library and is also built for the browser.
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "backends/shared/raster/psf_font.h"

namespace zq {

std::optional<PsfFont> PsfFont::Load(const std::string& path, std::string& error) {
  // gzread passes uncompressed files through unchanged.
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return std::nullopt;
  }
  std::vector<uint8_t> bytes;
  uint8_t chunk[16384];
  int got = 0;
  while ((got = gzread(file, chunk, sizeof chunk)) > 0) {
    bytes.insert(bytes.end(), chunk, chunk + got);
    if (bytes.size() > kLargestFile) {
      gzclose(file);
      error = path + ": larger than any font (more than " + std::to_string(kLargestFile >> 20) +
              " MiB" + ")";
      return std::nullopt;
    }
  }
  int status = 0;
  const char* message = gzerror(file, &status);
  const bool failed = got < 0 || (status != Z_OK && status != Z_STREAM_END);
  const std::string reason = message ? message : "read error";
  gzclose(file);
  if (failed) {
    error = "cannot read " + path + ": " + reason;
    return std::nullopt;
  }
  auto font = Parse(bytes, error);
  if (!font) error = path + ": " + error;
  return font;
}

}  // namespace zq
