// TGA pictures, written byte by byte from the format's layout: an 18-byte
// header (id length 0, no colour map, image type 2 true colour or 10 its RLE
// form, width and height little-endian at 12 and 14, bits per pixel at 16,
// the descriptor at 17: bits 0-3 the alpha bits, bit 5 top row first), then
// the pixels as B, G, R (, A), bottom row first unless bit 5 is set. An RLE
// packet starts with a count byte: bit 7 set, one pixel repeated (count &
// 0x7F) + 1 times; clear, count + 1 pixels as they are.
#include <gtest/gtest.h>

#include <string>

#include "image_fixtures.h"
#include "platform/dx.h"
#include "support/hand_bytes.h"
#include "support/test_support.h"

namespace narv::test {
namespace {

// Rows with runs for the RLE packets to repeat, and the alpha cases that
// matter: opaque, partial, nearly and fully transparent.
Pixels Sample() {
  Pixels p = Flat(4, 3, 0xFF000000u);
  const uint32_t rows[3][4] = {
      {0xFFDC5AFAu, 0xFFDC5AFAu, 0xFFDC5AFAu, 0x80FF8001u},
      {0x01FFFFFFu, 0x00FF00FFu, 0xC0123456u, 0xC0123456u},
      {0xFF010203u, 0xFF102030u, 0xFF102030u, 0xFFFEFDFCu},
  };
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) p.At(x, y) = rows[y][x];
  return p;
}

void PutPixel(std::string& out, uint32_t argb, int bits) {
  PutLe(out, argb, bits / 8);
}

std::string MakeTga(Pixels p, int bits, bool rle, bool topFirst) {
  std::string out(18, '\0');
  out[2] = static_cast<char>(rle ? 10 : 2);
  out[12] = static_cast<char>(p.w & 0xFF);
  out[13] = static_cast<char>(p.w >> 8);
  out[14] = static_cast<char>(p.h & 0xFF);
  out[15] = static_cast<char>(p.h >> 8);
  out[16] = static_cast<char>(bits);
  out[17] = static_cast<char>((bits == 32 ? 8 : 0) | (topFirst ? 0x20 : 0));
  for (int row = 0; row < p.h; ++row) {
    const int y = topFirst ? row : p.h - 1 - row;
    // Each row its own packets: a run of equal pixels repeats one, every
    // other pixel goes out raw, one packet each.
    for (int x = 0; x < p.w;) {
      int run = 1;
      while (rle && x + run < p.w && p.At(x + run, y) == p.At(x, y)) ++run;
      if (rle) out += static_cast<char>(run > 1 ? 0x80 | (run - 1) : 0);
      PutPixel(out, p.At(x, y), bits);
      x += rle ? run : 1;
    }
  }
  return out;
}

using TgaLoading = PlatformTest;

TEST_F(TgaLoading, EachLayoutLoadsToItsPixels) {
  TempDir dir;
  const Pixels sample = Sample();
  struct Case {
    int bits;
    bool rle, topFirst;
    const char* what;
  };
  const Case cases[] = {
      {24, false, false, "24-bit, bottom row first"}, {24, false, true, "24-bit, top row first"},
      {32, false, false, "32-bit, bottom row first"}, {32, false, true, "32-bit, top row first"},
      {24, true, false, "RLE 24-bit, bottom row first"}, {24, true, true, "RLE 24-bit, top row first"},
      {32, true, false, "RLE 32-bit, bottom row first"}, {32, true, true, "RLE 32-bit, top row first"},
  };
  for (const Case& c : cases) {
    const std::string path = dir.Str() + "/picture.TGA";
    WriteFile(path, MakeTga(sample, c.bits, c.rle, c.topFirst));
    const int img = DxLoadImageFile(path.c_str());
    ASSERT_GT(img, 0) << c.what;
    int w = 0, h = 0;
    ASSERT_EQ(DxGetImageSize(img, &w, &h), 0);
    ASSERT_EQ(w, sample.w) << c.what;
    ASSERT_EQ(h, sample.h) << c.what;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const uint32_t v = sample.argb[static_cast<size_t>(y) * w + x];
        const uint32_t got = ImagePixel(img, x, y);
        if (c.bits == 32) {
          EXPECT_EQ(got, Premultiplied(v)) << c.what << " at " << x << "," << y;
        } else {
          EXPECT_EQ(got | 0xFF000000u, v | 0xFF000000u) << c.what << " at " << x << "," << y;
        }
      }
    }
    // Loaded again by path under the same handle, as a reload does.
    ASSERT_EQ(DxReloadImageFile(path.c_str(), img, 0), 0) << c.what;
    EXPECT_EQ(ImagePixel(img, 3, 2) | 0xFF000000u, 0xFFFEFDFCu) << c.what;
    DxDeleteHandle(img);
  }
}

TEST_F(TgaLoading, DamagedOrMisnamedFilesFailCleanly) {
  TempDir dir;
  const std::string whole = MakeTga(Sample(), 24, false, false);
  struct Case {
    std::string name, bytes;
    const char* what;
  };
  const Case cases[] = {
      {"header.tga", whole.substr(0, 10), "a header cut short"},
      {"type.tga", std::string(whole).replace(2, 1, 1, '\x07'), "an image type that does not exist"},
      {"zero.tga", std::string(whole).replace(12, 2, 2, '\0'), "no width"},
      {"text.tga", "plain text, no picture at all", "no TGA at all"},
      {"empty.tga", "", "an empty file"},
      {"picture.bin", whole, "a TGA without its name is not tried"},
  };
  for (const Case& c : cases) {
    const std::string path = dir.Str() + "/" + c.name;
    WriteFile(path, c.bytes);
    EXPECT_EQ(DxLoadImageFile(path.c_str()), -1) << c.what;
  }
  EXPECT_EQ(DxGetImageHandleCount(), 0);
}

// The decoder keeps what a file cut short holds and leaves the rest black,
// in either encoding; nothing is read past the end.
TEST_F(TgaLoading, AFileCutShortKeepsThePixelsItHolds) {
  TempDir dir;
  Pixels sample = Sample();
  struct Case {
    bool rle;
    size_t keep;  // the header, the bottom row (three packets in RLE), and a part of the next
    const char* what;
  } cases[] = {{false, 18 + 4 * 3 + 5, "uncompressed"}, {true, 18 + 3 * 4 + 1, "RLE"}};
  for (const Case& c : cases) {
    const std::string path = dir.Str() + "/cut.tga";
    WriteFile(path, MakeTga(sample, 24, c.rle, false).substr(0, c.keep));
    const int img = DxLoadImageFile(path.c_str());
    ASSERT_GT(img, 0) << c.what;
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(ImagePixel(img, x, 2) | 0xFF000000u, sample.At(x, 2) | 0xFF000000u) << c.what << " x " << x;
      EXPECT_EQ(ImagePixel(img, x, 0) | 0xFF000000u, 0xFF000000u) << c.what << " x " << x;
    }
    DxDeleteHandle(img);
  }
}

}  // namespace
}  // namespace narv::test
