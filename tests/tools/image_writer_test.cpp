/*
 * Feeds short `image` descriptions to WriteDescription and checks the written file, or the error
 * text when the description is bad. Good images are read back from a temporary folder and decoded,
 * so the pixel checks cover the writer and the decoder together. Bad ones go through
 * DescriptionError, whose message must match exactly, line number included.
 */
#include "fixture/image_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "description_error.h"
#include "fixture/game_folder_writer.h"
#include "platform/gfx/image_decoders.h"
#include "support/test_support.h"

namespace narv::fixture {
namespace {

// Cells row by row with their colours used again, a transparent cell, the
// outline inside each coloured cell and a box over them.
TEST(ImageWriter, WritesFlatColourCells) {
  narv::test::TempDir dir;
  GameFolderWriter w(dir.Path());
  std::string error;
  ASSERT_TRUE(WriteDescription("image Data/MapChip/t.png <<END\n"
                               "size 12 8\n"
                               "cell 4 4\n"
                               "colours FF0000 - 00FF00 0000FF\n"
                               "outline 101010\n"
                               "box 9 5 2 2 FFFFFF\n"
                               "END\n",
                               w, &error))
      << error;
  const std::string bytes = narv::test::ReadFile(dir.Path() / "Data/MapChip/t.png");
  const auto png = platform::DecodePng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  ASSERT_TRUE(png);
  ASSERT_EQ(png->Width(), 12);
  ASSERT_EQ(png->Height(), 8);
  const auto at = [&](int x, int y) { return png->Row(y)[x]; };
  struct Spot {
    int x, y;
    uint32_t argb;
  };
  // Three 4 x 4 cells fit in a row but four colours are given, so the second row is blue, then red
  // again at (5, 5), then transparent. The box covers x 9 to 10 and y 5 to 6 of that last cell,
  // which makes (9, 6) white. (3, 7) is a corner of the blue cell and so has the outline's colour.
  const Spot spots[] = {
      {1, 1, 0xFFFF0000}, {0, 0, 0xFF101010}, {5, 1, 0},           {9, 1, 0xFF00FF00},
      {1, 5, 0xFF0000FF}, {5, 5, 0xFFFF0000}, {9, 6, 0xFFFFFFFF},  {3, 7, 0xFF101010},
  };
  for (const Spot& s : spots) EXPECT_EQ(at(s.x, s.y), s.argb) << s.x << "," << s.y;
}

// Each other format reads back through the decoder its bytes are sniffed
// for: the cells' colours (JPEG within its loss), and alpha where the format
// keeps it.
TEST(ImageWriter, WritesEveryStillFormatTheLoaderReads) {
  struct Case {
    const char* format;
    const char* file;
    bool alpha;
    int tolerance;
  };
  // The tolerance is the allowed difference per colour channel. At 0 the transparent pixel must
  // come back with zero colour as well, not just zero alpha.
  const Case cases[] = {
      {"png", "a.png", true, 0},    {"jpeg", "a.jpg", false, 24}, {"tiff", "a.tif", true, 0},
      {"bmp24", "a.bmp", false, 0}, {"bmp32", "b.bmp", true, 0},
  };
  for (const Case& c : cases) {
    narv::test::TempDir dir;
    GameFolderWriter w(dir.Path());
    std::string error;
    ASSERT_TRUE(WriteDescription(std::string("image ") + c.file + " <<END\nformat " + c.format +
                                     "\nsize 16 8\ncell 8 8\ncolours FF0000 -\nEND\n",
                                 w, &error))
        << error;
    const std::string bytes = narv::test::ReadFile(dir.Path() / c.file);
    const auto image = platform::DecodeImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ASSERT_TRUE(image) << c.format;
    ASSERT_EQ(image->Width(), 16) << c.format;
    ASSERT_EQ(image->Height(), 8) << c.format;
    // Red fills x 0 to 7 and the transparent cell x 8 to 15; x 3 and 12 lie well inside them, away
    // from the edge where JPEG can blend colours.
    const uint32_t red = image->Row(4)[3], clear = image->Row(4)[12];
    EXPECT_EQ(red >> 24, 0xFFu) << c.format;
    EXPECT_NEAR(static_cast<int>((red >> 16) & 0xFF), 255, c.tolerance) << c.format;
    EXPECT_NEAR(static_cast<int>(red & 0xFF), 0, c.tolerance) << c.format;
    // A transparent cell: alpha 0 where kept, else its colour (black) drawn opaque.
    EXPECT_EQ(clear >> 24, c.alpha ? 0u : 0xFFu) << c.format;
    for (int shift : {0, 8, 16}) EXPECT_LE(static_cast<int>((clear >> shift) & 0xFF), c.tolerance) << c.format;
  }
  EXPECT_EQ(DescriptionError("image a.png <<END\nsize 4 4\nformat gif\nEND\n"), "line 3: bad format line");
}

TEST(ImageWriter, BadLinesAreErrorsOfTheirLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"image a.png <<END\ncell 4 4\nEND\n", "line 1: image needs a size"},
      {"image a.png <<END\nsize 4 4\ncolours FF00\nEND\n", "line 3: bad colours line"},
      {"image a.png <<END\nsize 0 4\nEND\n", "line 2: bad size line"},
      {"image a.png <<END\nsize 4 4\nshade 1\nEND\n", "line 3: unknown image line 'shade'"},
      {"image <<END\nsize 4 4\nEND\n", "line 1: image takes one path"},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(DescriptionError(text), want) << text;
}

}  // namespace
}  // namespace narv::fixture
