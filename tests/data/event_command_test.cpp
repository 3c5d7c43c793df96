/*
 * Checks the byte layout of event commands, command lists and move routes in data files and saves.
 * Most tests lay out the bytes by hand, hand them to a DataFileReader or SaveReader and compare
 * the fields that come out; the route tests also write with SaveWriter. Unreadable input is
 * signalled in two ways: reading from a data file throws DataFileDamaged, while reading a route
 * from a save answers false. Counts and lengths sit directly before what they count, so one wrong
 * size would shift whatever follows.
 */
#include "data/event_command.h"

#include <gtest/gtest.h>

#include "data/data_file.h"
#include "data/report_fake.h"
#include "support/hand_bytes.h"

namespace narv {
namespace {

using Bytes = std::vector<uint8_t>;

using test::PutLe32;

using EventCommandTest = test::DataTest;

TEST_F(EventCommandTest, ACommandWithOnlyItsCodeHasNoTextsAndNoRoute) {
  Bytes b = {1};
  // The code is the first argument, so the argument count before it is 1 even for a bare command.
  PutLe32(b, 180);
  b.insert(b.end(), {2, 0, 0});  // indent 2, no texts, no route
  DataFileReader in(b, 0, true);
  EventCommand c;
  // The route list and the targets are filled beforehand to show which of them Read clears.
  c.moveRoutes.resize(1);
  c.jumpTargets = {4};
  c.Read(in);
  EXPECT_EQ(c.arguments, std::vector<int32_t>{180});
  EXPECT_EQ(c.indent, 2);
  EXPECT_TRUE(c.texts.empty());
  EXPECT_EQ(c.moveRoutes.size(), 1u) << "a route flag of 0 leaves the route list as it was";
  EXPECT_TRUE(c.jumpTargets.empty()) << "prepared targets never come from a file";
  EXPECT_EQ(in.Position(), static_cast<int>(b.size()));
}

TEST_F(EventCommandTest, CommandTextsAreConvertedFromTheCodePageButRouteTextsAreNot) {
  const std::string sjis = "\x83\x65\x83\x58\x83\x67";  // "テスト" in code page 932
  Bytes b = {1};
  PutLe32(b, 101);
  b.push_back(0);
  b.push_back(1);
  // The length counts the closing zero, 6 + 1 = 7. It takes four bytes here, while a route
  // command's text has a length of one byte.
  PutLe32(b, static_cast<int32_t>(sjis.size() + 1));
  b.insert(b.end(), sjis.begin(), sjis.end());
  b.push_back(0);
  b.push_back(1);  // a route follows
  // The six leading bytes all differ, so two swapped fields would show.
  b.insert(b.end(), {1, 2, 3, 4, 5, 6});
  PutLe32(b, 1);
  b.insert(b.end(), {9, 0});
  b.push_back(static_cast<uint8_t>(sjis.size() + 1));
  b.insert(b.end(), sjis.begin(), sjis.end());
  b.push_back(0);
  DataFileReader in(b, 0, false);
  EventCommand c;
  c.Read(in);
  ASSERT_EQ(c.texts.size(), 1u);
  EXPECT_EQ(c.texts[0], "テスト");
  ASSERT_EQ(c.moveRoutes.size(), 1u);
  const MoveRoute& r = c.moveRoutes[0];
  EXPECT_EQ(r.animationSpeed, 1);
  EXPECT_EQ(r.moveSpeed, 2);
  EXPECT_EQ(r.moveFrequency, 3);
  EXPECT_EQ(r.moveType, 4);
  EXPECT_EQ(r.optionBits, 5);
  EXPECT_EQ(r.routeFlags, 6);
  ASSERT_EQ(r.commands.size(), 1u);
  EXPECT_EQ(r.commands[0].code, 9);
  EXPECT_EQ(r.commands[0].text, sjis);
}

TEST_F(EventCommandTest, UnreadableCommandsAreDamaged) {
  struct Case {
    const char* what;
    Bytes bytes;
  };
  // No arguments means no code. 0x80 and 0xFF are counts of 128 and more. The short arguments
  // promise two values, 8 bytes, but 4 follow, and the last case holds 3 of a route's 6 leading
  // bytes.
  Bytes noCode = {0, 0, 0, 0};
  Bytes negativeArgs = {0x80};
  Bytes shortArgs = {2, 1, 0, 0, 0};
  Bytes negativeTexts = {1, 0, 0, 0, 0, 0, 0xFF, 0};
  Bytes endsInRoute = {1, 0, 0, 0, 0, 0, 0, 1, 3, 3, 3};
  const Case cases[] = {{"no code", noCode},
                        {"argument count of 128 and more", negativeArgs},
                        {"file ends in the arguments", shortArgs},
                        {"text count of 128 and more", negativeTexts},
                        {"file ends in the route", endsInRoute}};
  for (const Case& c : cases) {
    DataFileReader in(c.bytes, 0, true);
    EventCommand cmd;
    EXPECT_THROW(cmd.Read(in), DataFileDamaged) << c.what;
  }
}

TEST_F(EventCommandTest, ListsMarkTheirLastCommandAsTheEndAndRefuseAnEmptyList) {
  Bytes b;
  PutLe32(b, 2);
  for (int code : {103, 0}) {
    b.push_back(1);
    PutLe32(b, code);
    b.insert(b.end(), {0, 0, 0});
  }
  DataFileReader in(b, 0, true);
  EventCommandList list;
  // The last command ends up with kListEndCode as its code. This needs at least one command, so a
  // count of 0 is refused.
  ReadEventCommandList(in, list);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].Code(), 103);
  EXPECT_EQ(list[1].Code(), kListEndCode);

  Bytes empty;
  PutLe32(empty, 0);
  DataFileReader emptyFile(empty, 0, true);
  EXPECT_THROW(ReadEventCommandList(emptyFile, list), DataFileDamaged) << "no last command to mark";
}

TEST_F(EventCommandTest, RouteSaveFormRoundTrips) {
  MoveRoute r;
  r.animationSpeed = 1;
  r.moveSpeed = 2;
  r.moveFrequency = 3;
  r.moveType = 4;
  r.optionBits = 5;
  r.routeFlags = 6;
  r.commands.push_back({7, {10, -20}, "abc"});
  r.commands.push_back({8, {}, ""});
  SaveWriter out;
  ASSERT_TRUE(r.WriteSave(out));
  Bytes expected = {1, 2, 3, 4, 5, 6};
  PutLe32(expected, 2);
  expected.insert(expected.end(), {7, 2});
  PutLe32(expected, 10);
  PutLe32(expected, -20);
  // A text's length includes its zero, so "abc" has 4 and the empty text below has 1.
  expected.insert(expected.end(), {4, 'a', 'b', 'c', 0});
  expected.insert(expected.end(), {8, 0, 1, 0});
  EXPECT_EQ(out.Bytes(), expected);

  SaveReader in(expected);
  MoveRoute back;
  ASSERT_TRUE(back.Read(in));
  EXPECT_EQ(back.moveType, 4);
  EXPECT_EQ(back.routeFlags, 6);
  ASSERT_EQ(back.commands.size(), 2u);
  EXPECT_EQ(back.commands[0].arguments, (std::vector<int32_t>{10, -20}));
  EXPECT_EQ(back.commands[0].text, "abc");
  EXPECT_EQ(back.commands[1].text, "");

  // Measuring advances without writing.
  SaveWriter measure(SaveWriter::Mode::kMeasure);
  r.WriteSave(measure);
  // Measuring has to reach the same position as writing: 6 + 4 for the start, 15 for the first
  // command and 4 for the second, 29 bytes.
  EXPECT_EQ(measure.Position(), static_cast<int>(expected.size()));
  EXPECT_TRUE(measure.Bytes().empty());
}

TEST_F(EventCommandTest, RouteCountLimitAndShortSaves) {
  Bytes atLimit = {3, 3, 3, 0, 3, 2};
  PutLe32(atLimit, MoveRoute::kMaxCommands);
  // Each command is a code, no arguments and a text length of 0, which is accepted without a
  // closing zero.
  for (int i = 0; i < MoveRoute::kMaxCommands; ++i) atLimit.insert(atLimit.end(), {1, 0, 0});
  SaveReader atLimitSave(atLimit);
  MoveRoute r;
  EXPECT_TRUE(r.Read(atLimitSave));
  EXPECT_EQ(r.commands.size(), 65'536u);

  Bytes over = {3, 3, 3, 0, 3, 2};
  PutLe32(over, MoveRoute::kMaxCommands + 1);
  SaveReader overSave(over);
  MoveRoute refused;
  // The two commands put in beforehand would be gone if the list were resized before the count is
  // checked.
  refused.commands.resize(2);
  EXPECT_FALSE(refused.Read(overSave));
  EXPECT_EQ(refused.commands.size(), 2u) << "refused before any command is read";
  DataFileReader overFile(over, 0, true);
  EXPECT_THROW(refused.Read(overFile), DataFileDamaged);

  Bytes shortSave = {3, 3, 3, 0, 3, 2};
  PutLe32(shortSave, 1);
  shortSave.insert(shortSave.end(), {1, 1, 0});  // one argument, but only one byte of it
  SaveReader shortIn(shortSave);
  EXPECT_FALSE(r.Read(shortIn));
  EXPECT_TRUE(shortIn.Failed());
}

TEST_F(EventCommandTest, ALongRouteTextIsCutSoTheRouteReadsBack) {
  MoveRoute r;
  r.commands.push_back({1, {}, std::string(300, 'x')});
  SaveWriter out;
  r.WriteSave(out);
  SaveReader in(out.Bytes());
  MoveRoute back;
  ASSERT_TRUE(back.Read(in));
  // The length byte holds at most 255 including the zero, which leaves 254 characters. An uncut
  // text would need 301, and a reader would lose its place after it.
  EXPECT_EQ(back.commands[0].text, std::string(254, 'x'));
  EXPECT_EQ(in.Position(), in.Size());
}

}  // namespace
}  // namespace narv
