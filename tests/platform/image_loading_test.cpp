#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "image_fixtures.h"
#include "platform/dx.h"
#include "support/test_support.h"

namespace narv::test {
namespace {

// Two rows of pixels with the alpha cases that matter: opaque, partial,
// nearly transparent and fully transparent with a colour behind it.
Pixels Sample() {
  Pixels p = Flat(3, 2, 0xFF000000u);
  p.At(0, 0) = 0xFFDC5AFAu;
  p.At(1, 0) = 0x80FF8001u;
  p.At(2, 0) = 0x01FFFFFFu;
  p.At(0, 1) = 0x00FF00FFu;
  p.At(1, 1) = 0xC0123456u;
  p.At(2, 1) = 0xFF010203u;
  return p;
}

using ImageLoading = PlatformTest;

TEST_F(ImageLoading, EachFormatDecodesToPremultipliedPixels) {
  const Pixels sample = Sample();
  Pixels gray = Flat(2, 1, 0xFF000000u);
  gray.At(0, 0) = 0xFF7F7F7Fu;
  gray.At(1, 0) = 0xFFFFFFFFu;
  struct Case {
    std::string bytes;
    const Pixels* pixels;
    bool alpha;
    const char* what;
  };
  const Case cases[] = {
      {MakePng(sample, PngKind::kRgba), &sample, true, "PNG with alpha"},
      {MakePng(sample, PngKind::kRgb), &sample, false, "PNG without alpha"},
      {MakePng(gray, PngKind::kGray), &gray, false, "grey PNG"},
      {MakePng(sample, PngKind::kPaletteWithTransparency), &sample, true, "palette PNG with transparency"},
      {MakeBmp(sample, BmpKind::kRgb24), &sample, false, "24-bit BMP"},
      {MakeBmp(sample, BmpKind::kBitFields32WithAlpha), &sample, true, "32-bit BMP with an alpha mask"},
      {MakeBmp(sample, BmpKind::kPalette8TopDown), &sample, false, "top-down 8-bit BMP"},
      {MakeTiff(sample, false), &sample, false, "RGB TIFF"},
      {MakeTiff(sample, true), &sample, true, "RGBA TIFF"},
  };
  for (const Case& c : cases) {
    const int img = DxCreateImageFromMemory(c.bytes.data(), static_cast<int>(c.bytes.size()), 0, 0, 1, 0);
    ASSERT_GT(img, 0) << c.what;
    int w = 0, h = 0;
    ASSERT_EQ(DxGetImageSize(img, &w, &h), 0);
    EXPECT_EQ(w, c.pixels->w) << c.what;
    EXPECT_EQ(h, c.pixels->h) << c.what;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const uint32_t v = c.pixels->argb[static_cast<size_t>(y) * w + x];
        const uint32_t want = c.alpha ? Premultiplied(v) : (0xFF000000u | v);
        const uint32_t got = ImagePixel(img, x, y);
        EXPECT_EQ(c.alpha ? got : (got | 0xFF000000u), want) << c.what << " at " << x << "," << y;
      }
    }
    DxDeleteHandle(img);
  }
}

TEST_F(ImageLoading, FlatJpegDecodesToItsColour) {
  struct Case {
    int y, cb, cr;
  };
  for (const Case& c : {Case{200, 128, 128}, Case{90, 60, 200}, Case{16, 240, 30}}) {
    const std::string jpeg = MakeFlatJpeg(2, 1, c.y, c.cb, c.cr);
    const int img = DxCreateImageFromMemory(jpeg.data(), static_cast<int>(jpeg.size()), 0, 0, 1, 0);
    ASSERT_GT(img, 0) << c.y;
    int w = 0, h = 0;
    DxGetImageSize(img, &w, &h);
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 8);
    auto clamp = [](double v) { return std::max(0, std::min(255, static_cast<int>(std::lround(v)))); };
    const int r = clamp(c.y + 1.402 * (c.cr - 128));
    const int g = clamp(c.y - 0.344136 * (c.cb - 128) - 0.714136 * (c.cr - 128));
    const int b = clamp(c.y + 1.772 * (c.cb - 128));
    for (auto [x, y] : {std::pair{0, 0}, std::pair{15, 7}}) {
      const uint32_t p = ImagePixel(img, x, y);
      EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), r, 1);
      EXPECT_NEAR(static_cast<int>((p >> 8) & 0xFF), g, 1);
      EXPECT_NEAR(static_cast<int>(p & 0xFF), b, 1);
    }
  }
}

TEST_F(ImageLoading, DamagedAndForeignBytesAreRefused) {
  const Pixels sample = Sample();
  const std::string png = MakePng(sample, PngKind::kRgba);
  const std::string bmp = MakeBmp(sample, BmpKind::kRgb24);
  const std::string tiff = MakeTiff(sample, true);
  const std::string jpeg = MakeFlatJpeg(1, 1, 100, 128, 128);
  std::string badCrc = png;
  badCrc[30] ^= 0x55;  // inside IHDR
  std::string hugeBmp = bmp;
  hugeBmp[18] = '\xE8', hugeBmp[19] = '\x03';  // 1000 pixels wide, far beyond the data
  const struct {
    std::string bytes;
    const char* what;
  } cases[] = {
      {png.substr(0, png.size() / 2), "truncated PNG"},
      {badCrc, "PNG with a broken checksum"},
      {bmp.substr(0, bmp.size() - 4), "truncated BMP"},
      {hugeBmp, "BMP that claims more pixels than it holds"},
      {tiff.substr(0, 40), "truncated TIFF"},
      {jpeg.substr(0, jpeg.size() / 2), "truncated JPEG"},
      {"OggS" + std::string(60, '\0'), "a movie"},
      {"just some text", "unknown format"},
      {"", "no bytes"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DxCreateImageFromMemory(c.bytes.data(), static_cast<int>(c.bytes.size()), 0, 0, 1, 0), -1) << c.what;
  }
  EXPECT_EQ(DxCreateImageFromMemory(nullptr, 10, 0, 0, 1, 0), -1);
  EXPECT_EQ(DxGetImageHandleCount(), 0) << "nothing was left behind";
}

// Bytes flipped at random places: each decode either fails or gives an
// image; it never crashes or reads outside the bytes.
TEST_F(ImageLoading, RandomDamageNeverCrashes) {
  Pixels big = Flat(19, 13, 0x80402010u);
  for (int i = 0; i < 19 * 13; ++i) big.argb[i] = 0x01000000u * (i % 256) | static_cast<uint32_t>(i * 2654435761u) >> 8;
  const std::string files[] = {MakePng(big, PngKind::kRgba), MakePng(big, PngKind::kPaletteWithTransparency),
                               MakeBmp(big, BmpKind::kRgb24),  MakeBmp(big, BmpKind::kBitFields32WithAlpha),
                               MakeBmp(big, BmpKind::kPalette8TopDown), MakeTiff(big, true),
                               MakeFlatJpeg(3, 2, 90, 60, 200)};
  uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
  for (const std::string& file : files) {
    for (int round = 0; round < 300; ++round) {
      std::string bytes = file;
      const int flips = 1 + static_cast<int>(next() % 4);
      for (int f = 0; f < flips; ++f) bytes[next() % bytes.size()] = static_cast<char>(next());
      if (round % 5 == 0) bytes.resize(next() % bytes.size());
      const int img = DxCreateImageFromMemory(bytes.data(), static_cast<int>(bytes.size()), 0, 0, 1, 0);
      if (img > 0) DxDeleteHandle(img);
    }
  }
  EXPECT_EQ(DxGetImageHandleCount(), 0);
}

TEST_F(ImageLoading, FilesLoadWithEitherSeparatorAndAnyCase) {
  TempDir dir;
  std::filesystem::create_directories(dir.Path() / "Picture");
  WriteFile((dir.Path() / "Picture" / "a.png").string(), MakePng(Flat(5, 4, 0xFF102030u), PngKind::kRgb));
  const std::string windowsPath = dir.Str() + "\\Picture\\a.png";
  const int img = DxLoadImageFile(windowsPath.c_str());
  ASSERT_GT(img, 0);
  int w = 0, h = 0;
  DxGetImageSize(img, &w, &h);
  EXPECT_EQ(w, 5);
  EXPECT_EQ(h, 4);
  EXPECT_EQ(ImagePixel(img, 4, 3) & 0xFFFFFF, 0x102030u);
  const int miscased = DxLoadImageFile((dir.Str() + "\\picture\\A.PNG").c_str());
  EXPECT_GT(miscased, 0) << "game data names files in any case";
  EXPECT_EQ(DxLoadImageFile((dir.Str() + "/Picture/missing.png").c_str()), -1);
  EXPECT_EQ(DxLoadImageFile(dir.Str().c_str()), -1) << "a folder";
  EXPECT_EQ(DxLoadImageFile(nullptr), -1);
}

TEST_F(ImageLoading, SubImagesAreViewsThatFollowTheirSource) {
  const std::string red = MakePng(Flat(8, 4, 0xFFFF0000u), PngKind::kRgb);
  const int whole = DxCreateImageFromMemory(red.data(), static_cast<int>(red.size()), 0, 0, 1, 0);
  ASSERT_GT(whole, 0);
  const int cell = DxCreateSubImage(4, 0, 4, 4, whole);
  const int inner = DxCreateSubImage(1, 1, 2, 2, cell);
  ASSERT_GT(cell, 0);
  ASSERT_GT(inner, 0);
  EXPECT_EQ(DxGetImageHandleCount(), 3);
  int w = 0, h = 0;
  DxGetImageSize(inner, &w, &h);
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 2);

  // Same size: the pixels change under every view.
  Pixels coded = Flat(8, 4, 0xFF000000u);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) coded.At(x, y) = 0xFF000000u | x << 16 | y << 8;
  const std::string codedPng = MakePng(coded, PngKind::kRgb);
  ASSERT_EQ(DxReloadImageFromMemory(codedPng.data(), static_cast<int>(codedPng.size()), whole, 0, 0, 1, 0), 0);
  EXPECT_EQ(ImagePixel(cell, 0, 0) & 0xFFFFFF, 0x040000u);
  EXPECT_EQ(ImagePixel(inner, 1, 1) & 0xFFFFFF, 0x060200u);

  // Another size and format: the views move to the new pixels, clipped.
  Pixels small = Flat(6, 3, 0x80000000u);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 6; ++x) small.At(x, y) = 0xFF000000u | (x + 10) << 16 | (y + 10) << 8;
  TempDir dir;
  const std::string file = dir.Str() + "/small.png";
  WriteFile(file, MakePng(small, PngKind::kRgba));
  ASSERT_EQ(DxReloadImageFile(file.c_str(), whole), 0);
  DxGetImageSize(whole, &w, &h);
  EXPECT_EQ(w, 6);
  EXPECT_EQ(h, 3);
  DxGetImageSize(cell, &w, &h);
  EXPECT_EQ(w, 2) << "the cell at x 4 keeps two columns";
  EXPECT_EQ(h, 3);
  EXPECT_EQ(ImagePixel(cell, 1, 2), 0xFF0F0C00u);
  EXPECT_EQ(ImagePixel(inner, 0, 0), 0xFF0F0B00u);

  // A failed reload keeps the old pixels.
  EXPECT_EQ(DxReloadImageFromMemory("junk", 4, whole, 0, 0, 1, 0), -1);
  EXPECT_EQ(ImagePixel(cell, 1, 2), 0xFF0F0C00u);
  EXPECT_EQ(DxReloadImageFile(file.c_str(), 12345), -1);

  // Cells outlive their source; the views clip and refuse empty results.
  EXPECT_EQ(DxDeleteHandle(whole), 0);
  EXPECT_EQ(ImagePixel(cell, 1, 2), 0xFF0F0C00u);
  const int clipped = DxCreateSubImage(1, 1, 10, 10, cell);
  ASSERT_GT(clipped, 0);
  DxGetImageSize(clipped, &w, &h);
  EXPECT_EQ(w, 1);
  EXPECT_EQ(h, 2);
  EXPECT_EQ(ImagePixel(clipped, 0, 1), 0xFF0F0C00u);
  EXPECT_EQ(DxCreateSubImage(2, 0, 1, 1, cell), -1) << "empty after clipping";
  EXPECT_EQ(DxCreateSubImage(0, 0, 0, 1, cell), -1);
  EXPECT_EQ(DxCreateSubImage(0, 0, 1, 1, whole), -1) << "a deleted source";
}

// A size once told through DxGetImageSizeNoted may be kept while the
// version stands: it moves on when that handle dies or pixels of another
// size replace an image's, and for nothing that leaves every noted answer
// as it was.
TEST_F(ImageLoading, TheSizesVersionMovesOnWhenANotedSizeMayHaveChanged) {
  const std::string red = MakePng(Flat(8, 4, 0xFFFF0000u), PngKind::kRgb);
  const int whole = DxCreateImageFromMemory(red.data(), static_cast<int>(red.size()), 0, 0, 1, 0);
  const int cell = DxCreateSubImage(4, 0, 4, 4, whole);
  const int spare = DxCreateSubImage(0, 0, 2, 2, whole);
  ASSERT_GT(spare, 0);
  int w = 0, h = 0;
  ASSERT_EQ(DxGetImageSizeNoted(cell, &w, &h), 0);
  EXPECT_EQ(w, 4);
  EXPECT_EQ(h, 4);
  EXPECT_EQ(DxGetImageSizeNoted(12345, &w, &h), -1);
  unsigned version = DxGetImageSizesVersion();
  const auto movedOn = [&] {
    const unsigned now = DxGetImageSizesVersion();
    const bool moved = now != version;
    version = now;
    return moved;
  };

  // A new handle, a deleted handle nobody noted and pixels of the same
  // size answer every noted size as before.
  const int temporary = DxCreateSubImage(1, 1, 2, 2, cell);
  ASSERT_GT(temporary, 0);
  EXPECT_FALSE(movedOn()) << "a new handle";
  EXPECT_EQ(DxDeleteHandle(temporary), 0);
  EXPECT_FALSE(movedOn()) << "a deleted handle nobody noted";
  ASSERT_EQ(DxReloadImageFromMemory(red.data(), static_cast<int>(red.size()), whole, 0, 0, 1, 0), 0);
  EXPECT_FALSE(movedOn()) << "pixels of the same size";

  const std::string small = MakePng(Flat(6, 3, 0xFF00FF00u), PngKind::kRgb);
  ASSERT_EQ(DxReloadImageFromMemory(small.data(), static_cast<int>(small.size()), whole, 0, 0, 1, 0), 0);
  EXPECT_TRUE(movedOn()) << "pixels of another size: the cell is clipped";
  ASSERT_EQ(DxGetImageSizeNoted(cell, &w, &h), 0);
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 3);
  EXPECT_EQ(DxDeleteHandle(cell), 0);
  EXPECT_TRUE(movedOn()) << "a noted handle deleted";
  DxGetImageSizeNoted(spare, &w, &h);
  EXPECT_EQ(DxDeleteAllImages(), 0);
  EXPECT_TRUE(movedOn()) << "every image deleted";
}

}  // namespace
}  // namespace narv::test
