/*
 * Checks the `tree` directive by writing a small folder through WriteDescription and comparing
 * names, bytes, a folder and a link on disk, then by matching the error texts of malformed blocks.
 * Each test registers the directive before using it, so neither relies on the other having run.
 */
#include "fixture/loose_tree.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_support.h"
#include "description_error.h"

namespace narv::fixture {
namespace {

namespace fs = std::filesystem;

TEST(LooseTree, TheTreeDirectiveWritesChosenNamesAndBytes) {
  RegisterLooseTreeDirective();
  narv::test::TempDir dir;
  GameFolderWriter w(dir.Path());
  std::string error;
  // C++ halves the backslashes first: the directive sees \x00 and \r as escapes to decode, while
  // the backslashes in the GAME.DAT path act as folder separators.
  ASSERT_TRUE(WriteDescription("tree <<END\n"
                               "# names keep their case and may hold blanks\n"
                               "Data\\BasicData\\GAME.DAT = NA\\x00\\xff\n"
                               "Data/My Pictures/a b.png = line\\r\\nnext\\\\\n"
                               "\n"
                               "Data/Empty/\n"
                               "Data/Link -> My Pictures\n"
                               "Data/Eq.txt = a = b\n"
                               "END\n",
                               w, &error))
      << error;
  // The explicit length 4 keeps the NUL and the byte after it; without it the expected string
  // would end at "NA".
  EXPECT_EQ(narv::test::ReadFile(dir.Path() / "Data/BasicData/GAME.DAT"), std::string("NA\0\xff", 4));
  EXPECT_EQ(narv::test::ReadFile(dir.Path() / "Data/My Pictures/a b.png"), "line\r\nnext\\");
  EXPECT_TRUE(fs::is_directory(dir.Path() / "Data/Empty"));
  EXPECT_TRUE(fs::is_symlink(dir.Path() / "Data/Link"));
  EXPECT_EQ(fs::read_symlink(dir.Path() / "Data/Link"), "My Pictures");
  EXPECT_EQ(narv::test::ReadFile(dir.Path() / "Data/Eq.txt"), "a = b") << "the first \" = \" splits";
}

TEST(LooseTree, ErrorsNameTheLine) {
  RegisterLooseTreeDirective();
  struct Case {
    const char* text;
    const char* want;
  };
  const Case cases[] = {
      {"tree x", "line 1: tree takes a block (tree <<END ... END)"},
      {"tree <<END\na.txt\nEND", "line 1: tree line 1: expected 'PATH = TEXT', 'PATH/' or 'PATH -> TARGET'"},
      {"tree <<END\n\na.txt = \\q\nEND", "line 1: tree line 2: bad escape"},
      {"tree <<END\na.txt = \\x4\nEND", "line 1: tree line 1: bad escape"},
  };
  for (const Case& c : cases) EXPECT_EQ(DescriptionError(c.text), c.want) << c.text;
}

}  // namespace
}  // namespace narv::fixture
