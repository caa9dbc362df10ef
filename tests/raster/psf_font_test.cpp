#include "backends/shared/raster/psf_font.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "backends/shared/raster/text_raster.h"
#include "console/cp437.h"

namespace zq {
namespace {

// A tiny font: glyph g has row y set to (g * 16 + y) & 0xFF, so every glyph
// and row is told apart. Unicode entries, when given, list code points per
// glyph.
struct TinyFont {
  int glyphs = 4;
  int height = 2;
  std::vector<std::vector<char32_t>> unicode;  // empty: no table
};

uint8_t RowBits(int glyph, int y) { return static_cast<uint8_t>(glyph * 16 + y + 1); }

void PutUtf8(char32_t cp, std::vector<uint8_t>& out) {
  std::string text;
  AppendUtf8(text, cp);
  out.insert(out.end(), text.begin(), text.end());
}

std::vector<uint8_t> MakePsf1(const TinyFont& f) {
  // PSF1 always has 256 (or 512) glyphs.
  std::vector<uint8_t> out = {0x36, 0x04, static_cast<uint8_t>(f.unicode.empty() ? 0 : 0x02),
                              static_cast<uint8_t>(f.height)};
  for (int g = 0; g < 256; ++g)
    for (int y = 0; y < f.height; ++y) out.push_back(RowBits(g, y));
  if (!f.unicode.empty()) {
    for (int g = 0; g < 256; ++g) {
      if (g < static_cast<int>(f.unicode.size())) {
        for (char32_t cp : f.unicode[static_cast<size_t>(g)]) {
          out.push_back(static_cast<uint8_t>(cp & 0xFF));
          out.push_back(static_cast<uint8_t>(cp >> 8));
        }
        if (g == 0) {  // a combining sequence, which must not be taken as a glyph of its own
          for (uint16_t v : {0xFFFE, 0x0041, 0x0301}) {
            out.push_back(static_cast<uint8_t>(v & 0xFF));
            out.push_back(static_cast<uint8_t>(v >> 8));
          }
        }
      }
      out.push_back(0xFF);
      out.push_back(0xFF);
    }
  }
  return out;
}

void Put32(uint32_t v, std::vector<uint8_t>& out) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

std::vector<uint8_t> MakePsf2(const TinyFont& f, int width) {
  const int row_bytes = (width + 7) / 8;
  std::vector<uint8_t> out = {0x72, 0xB5, 0x4A, 0x86};
  Put32(0, out);
  Put32(32, out);
  Put32(f.unicode.empty() ? 0 : 1, out);
  Put32(static_cast<uint32_t>(f.glyphs), out);
  Put32(static_cast<uint32_t>(f.height * row_bytes), out);
  Put32(static_cast<uint32_t>(f.height), out);
  Put32(static_cast<uint32_t>(width), out);
  for (int g = 0; g < f.glyphs; ++g) {
    for (int y = 0; y < f.height; ++y) {
      out.push_back(RowBits(g, y));
      for (int b = 1; b < row_bytes; ++b) out.push_back(0xFF);
    }
  }
  if (!f.unicode.empty()) {
    for (int g = 0; g < f.glyphs; ++g) {
      if (g < static_cast<int>(f.unicode.size())) {
        for (char32_t cp : f.unicode[static_cast<size_t>(g)]) PutUtf8(cp, out);
        if (g == 0) {
          out.push_back(0xFE);
          PutUtf8(U'A', out);
          PutUtf8(0x301, out);
        }
      }
      out.push_back(0xFF);
    }
  }
  return out;
}

class FontFiles : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("zq_psf_test_" + std::to_string(getpid()) + "_" +
            testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes, bool gzip) {
    std::string path = (dir_ / name).string();
    if (gzip) {
      gzFile f = gzopen(path.c_str(), "wb");
      gzwrite(f, bytes.data(), static_cast<unsigned>(bytes.size()));
      gzclose(f);
    } else {
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()),
                 static_cast<std::streamsize>(bytes.size()));
    }
    return path;
  }

  std::filesystem::path dir_;
};

// The bits of a glyph row as the font reports them, left pixel first.
uint8_t ReadRow(const PsfFont& font, int glyph, int y) {
  uint8_t bits = 0;
  for (int x = 0; x < 8; ++x)
    if (font.Pixel(glyph, x, y)) bits |= static_cast<uint8_t>(0x80 >> x);
  return bits;
}

TEST_F(FontFiles, LoadsPsf1AndPsf2PlainAndGzipped) {
  const TinyFont with_table{4, 3, {{U'A', 0x263A}, {U'B'}, {0x2500, 0x2501}, {0xE9}}};
  const TinyFont without_table{4, 3, {}};
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int width;
    bool table;
  };
  const Case cases[] = {
      {"psf1_table", MakePsf1(with_table), 8, true},
      {"psf1_plain", MakePsf1(without_table), 8, false},
      {"psf2_table", MakePsf2(with_table, 8), 8, true},
      {"psf2_plain", MakePsf2(without_table, 8), 8, false},
      {"psf2_wide", MakePsf2(with_table, 12), 12, true},
  };
  for (const Case& c : cases) {
    for (bool gzip : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (gzip ? " gzip" : " plain"));
      std::string error;
      auto font = PsfFont::Load(
          Write(std::string(c.name) + (gzip ? ".psf.gz" : ".psf"), c.bytes, gzip), error);
      ASSERT_TRUE(font) << error;
      EXPECT_EQ(font->Width(), c.width);
      EXPECT_EQ(font->Height(), 3);
      EXPECT_EQ(font->HasUnicodeTable(), c.table);
      for (int g = 0; g < 4; ++g)
        for (int y = 0; y < 3; ++y) EXPECT_EQ(ReadRow(*font, g, y), RowBits(g, y)) << g << "," << y;
      if (c.width == 12) {
        EXPECT_TRUE(font->Pixel(1, 11, 0));  // second byte of a row
      }
      if (c.table) {
        EXPECT_EQ(font->GlyphFor(U'A'), 0);
        EXPECT_EQ(font->GlyphFor(0x263A), 0);
        EXPECT_EQ(font->GlyphFor(U'B'), 1);
        EXPECT_EQ(font->GlyphFor(0x2501), 2);
        EXPECT_EQ(font->GlyphFor(0xE9), 3);
        EXPECT_EQ(font->GlyphFor(0x301), std::nullopt);  // only inside a sequence
        EXPECT_EQ(font->GlyphFor(U'Z'), std::nullopt);
        // Code page 437 goes through the table: 0x01 is the smiley, 0xC4 the line.
        EXPECT_EQ(font->GlyphForCp437(0x01), 0);
        EXPECT_EQ(font->GlyphForCp437(0x82), 3);  // é
        EXPECT_EQ(font->GlyphForCp437(0xC4), 2);
      } else {
        // Without a table the font is in code page 437 order.
        EXPECT_EQ(font->GlyphForCp437(2), 2);
        EXPECT_EQ(font->GlyphFor(0x263A), 1);
      }
    }
  }
}

TEST_F(FontFiles, RejectsWhatIsNotAFontInOneLineNamingTheFile) {
  const std::vector<uint8_t> psf2 = MakePsf2(TinyFont{}, 8);
  const std::vector<uint8_t> psf1 = MakePsf1(TinyFont{});
  // The file, made in the case's folder; and what the error must say.
  struct Case {
    const char* name;
    std::function<std::string()> make;
    const char* reason;
  };
  const Case cases[] = {
      {"empty", [&] { return Write("empty", {}, false); }, "not a PSF font"},
      {"text",
       [&] {
         return Write("text", {'h', 'i'}, false);
       },
       "not a PSF font"},
      {"psf1 truncated",
       [&] {
         return Write("p1", {0x36, 0x04, 0x00, 0x10, 0x00}, false);
       },
       "truncated PSF1 font"},
      {"psf2 truncated",
       [&] { return Write("p2", std::vector<uint8_t>(psf2.begin(), psf2.begin() + 36), false); },
       "truncated PSF2 font"},
      {"gzip cut short",
       [&] {
         const std::string whole = Write("whole.gz", psf1, true);
         std::ifstream in(whole, std::ios::binary);
         std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
         bytes.resize(bytes.size() / 2);
         return Write("cut.gz", bytes, false);
       },
       "cannot read"},
      // A font with more after it than any font holds: not read on to the end
      // (a sparse file: the test writes nothing of it).
      {"gigabytes after a font",
       [&] {
         std::string path = Write("long.psf", psf1, false);
         std::filesystem::resize_file(path, uintmax_t{4} << 30);
         return path;
       },
       "larger than any font"},
      {"a gzip file that unpacks to more than any font",
       [&] {
         std::string path = (dir_ / "bomb.gz").string();
         gzFile f = gzopen(path.c_str(), "wb1");
         const std::vector<uint8_t> zeros(1 << 20);
         for (size_t mib = 0; mib <= (PsfFont::kLargestFile >> 20); ++mib)
           gzwrite(f, zeros.data(), static_cast<unsigned>(zeros.size()));
         gzclose(f);
         return path;
       },
       "larger than any font"},
      {"missing", [&] { return (dir_ / "missing.psf").string(); }, "No such file"},
      {"a folder", [&] { return dir_.string(); }, "cannot read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = c.make();
    std::string error;
    EXPECT_FALSE(PsfFont::Load(path, error));
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

// The font the window uses covers every byte the game may write.
TEST(ConsoleFont, CoversAllOfCodePage437) {
  const std::string path = std::string(ZQ_FONT_DIR) + "/default8x16.psf.gz";
  std::string error;
  auto font = PsfFont::Load(path, error);
  ASSERT_TRUE(font) << error << " (the console-data package provides it)";
  EXPECT_EQ(font->Width(), 8);
  EXPECT_EQ(font->Height(), 16);
  for (int byte = 0; byte < 256; ++byte) {
    EXPECT_TRUE(font->GlyphForCp437(static_cast<uint8_t>(byte)))
        << "no glyph for byte " << byte << " (U+" << std::hex
        << static_cast<uint32_t>(Cp437ToUnicode(static_cast<uint8_t>(byte))) << ")";
  }
  const GlyphAtlas atlas(*font);
  EXPECT_EQ(atlas.Missing(), 0);
  // And the glyphs are the right ones: a full block is solid, a space
  // empty, the half blocks halves, and the line-drawing pieces differ.
  int full = 0, space = 0, lower = 0;
  for (int y = 0; y < 16; ++y) {
    full += atlas.Row(0xDB, y) == 0xFF;
    space += atlas.Row(0x20, y) == 0x00;
    lower += y == 7 || atlas.Row(0xDC, y) == (y >= 8 ? 0xFF : 0x00);  // VGA: row 7 is either
  }
  EXPECT_EQ(full, 16);
  EXPECT_EQ(space, 16);
  EXPECT_EQ(lower, 16);
  auto same = [&](uint8_t a, uint8_t b) {
    for (int y = 0; y < 16; ++y)
      if (atlas.Row(a, y) != atlas.Row(b, y)) return false;
    return true;
  };
  EXPECT_FALSE(same(0xC9, 0xBB));  // ╔ ╗
  EXPECT_FALSE(same(0xDA, 0xBF));  // ┌ ┐
  EXPECT_FALSE(same('4', '2'));
  EXPECT_FALSE(same(0x01, 0x02));  // ☺ ☻
}

}  // namespace
}  // namespace zq
