#include "fixture/game_folder_writer.h"

#include <gtest/gtest.h>

#include "description_error.h"

#include "platform/dx.h"
#include "platform/gfx/images.h"
#include "support/test_support.h"

namespace narv::fixture {
namespace {

TEST(FixtureWriter, WritesADescribedTree) {
  narv::test::TempDir dir;
  GameFolderWriter w(dir.Path());
  std::string error;
  ASSERT_TRUE(WriteDescription("# game\n"
                               "dir Data/BasicData\n"
                               "text Data\\Text\\a.txt <<END\n"
                               "first\n"
                               "second\n"
                               "END\n"
                               "bytes Data/b.bin 4E 41 00 ff\n",
                               w, &error))
      << error;
  EXPECT_TRUE(std::filesystem::is_directory(dir.Path() / "Data/BasicData"));
  EXPECT_EQ(narv::test::ReadFile(dir.Path() / "Data/Text/a.txt"), "first\nsecond");
  EXPECT_EQ(narv::test::ReadFile(dir.Path() / "Data/b.bin"), std::string("NA\0\xff", 4));
}

TEST(FixtureWriter, ErrorsNameTheLine) {
  struct Case {
    const char* text;
    const char* want;
  };
  const Case cases[] = {
      {"nothing here", "line 1: unknown directive 'nothing'"},
      {"dir", "line 1: dir needs a path"},
      {"\nbytes a.bin 4E 4", "line 2: bytes takes two-digit hex values"},
      {"text a.txt <<END\nno end", "line 1: block not closed by END"},
  };
  for (const Case& c : cases) EXPECT_EQ(DescriptionError(c.text), c.want) << c.text;
}

TEST(FixtureWriter, FormatsAddTheirOwnDirectives) {
  RegisterDirective("twice", [](const Directive& d, GameFolderWriter& w, std::string*) {
    return w.Text(d.args.at(0), d.args.at(1) + d.args.at(1));
  });
  narv::test::TempDir dir;
  GameFolderWriter w(dir.Path());
  std::string error;
  ASSERT_TRUE(WriteDescription("twice x.txt ab", w, &error)) << error;
  EXPECT_EQ(narv::test::ReadFile(dir.Path() / "x.txt"), "abab");
}

using FixtureImages = narv::test::PlatformTest;

TEST_F(FixtureImages, ImagesAreFlatWithTheirBoxesAndCheckedAsWritten) {
  narv::test::TempDir dir;
  GameFolderWriter w(dir.Path());
  std::string error;
  ASSERT_TRUE(WriteDescription("image Data/a.png 8 4 00FF00 <<END\n"
                               "box 6 0 8 4 800000FF\n"
                               "END\n"
                               "image Data/b.png 3 2 FF0000\n",
                               w, &error))
      << error;
  ASSERT_EQ(DxInit(), 0);
  const int a = DxLoadImageFile((dir.Path() / "Data/a.png").c_str());
  const int b = DxLoadImageFile((dir.Path() / "Data/b.png").c_str());
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  int width = 0, height = 0;
  DxGetImageSize(a, &width, &height);
  EXPECT_EQ(width, 8);
  EXPECT_EQ(height, 4);
  DxGetImageSize(b, &width, &height);
  EXPECT_EQ(width, 3);
  const auto pixel = [](int img, int x, int y) {
    const auto* r = narv::platform::Images().Get(img);
    return r->buffer->Row(r->y + y)[r->x + x];
  };
  EXPECT_EQ(pixel(a, 1, 1), 0xFF00FF00u);
  EXPECT_EQ(pixel(a, 7, 3), 0x80000080u) << "half-transparent blue, premultiplied";
  EXPECT_EQ(pixel(a, 5, 3), 0xFF00FF00u);
  EXPECT_EQ(pixel(b, 2, 1), 0xFFFF0000u);
  const struct {
    const char* text;
    const char* want;
  } cases[] = {
      {"image a.png 0 4 FFFFFF", "image: takes a path, a width and height of 1..4096 and a colour"},
      {"image a.png 4 4 white", "image: takes a path, a width and height of 1..4096 and a colour"},
      {"image a.png 4 4 FFFFFF <<END\nbox 0 0 5 4 000000\nEND",
       "image: expected \"box X1 Y1 X2 Y2 COLOUR\" inside the image: box 0 0 5 4 000000"},
  };
  for (const auto& c : cases) EXPECT_EQ(DescriptionError(c.text), c.want) << c.text;
}

}  // namespace
}  // namespace narv::fixture
