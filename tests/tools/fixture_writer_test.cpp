/*
 * Runs short game descriptions through WriteDescription into a temporary folder and reads the
 * results back from disk, so parsing and writing are tested together. Malformed descriptions go to
 * DescriptionError, and only the message is compared. A directive registered by a test runs by the
 * same path.
 */
#include "fixture/game_folder_writer.h"

#include <gtest/gtest.h>

#include "description_error.h"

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
  // The backslashes in the described path separate folders too, and the line break before END is
  // not part of the text.
  EXPECT_EQ(narv::test::ReadFile(dir.Path() / "Data/Text/a.txt"), "first\nsecond");
  // The explicit length keeps the zero byte; without it the string would stop at "NA".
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
    // The arguments exclude the directive's own name: 0 is "x.txt", 1 is "ab".
    return w.Text(d.args.at(0), d.args.at(1) + d.args.at(1));
  });
  narv::test::TempDir dir;
  GameFolderWriter w(dir.Path());
  std::string error;
  ASSERT_TRUE(WriteDescription("twice x.txt ab", w, &error)) << error;
  EXPECT_EQ(narv::test::ReadFile(dir.Path() / "x.txt"), "abab");
}

}  // namespace
}  // namespace narv::fixture
