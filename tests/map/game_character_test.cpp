/*
 * Checks how a map character is built from the basic data, how it takes chip names, and how its
 * save part is read and written. For most reading tests a CharacterSavePart is encoded by the
 * fixture writer, Over puts a reader on the bytes, and ReadSave fills a Game_Character whose
 * fields are then compared. Written goes the other way, from a character to bytes, so the two
 * directions can be set against each other. The tests share the global basic data and the text
 * hooks, so options must be set before a character is constructed, and a hook is taken out again
 * after use.
 */
#include "map/game_character.h"

#include <gtest/gtest.h>

#include <optional>

#include "data/data_file.h"
#include "data/save_text.h"
#include "data/text_helpers.h"
#include "fixture/character_save_writer.h"
#include "fixture/game_folder_writer.h"
#include "support/test_support.h"
#include "map/character_test_support.h"

namespace narv {
namespace {

using fixture::CharacterSavePart;

class CharacterRecordTest : public test::CharacterMapTest {
 protected:
  void TearDown() override {
    ResetDataStreams();
    CharacterMapTest::TearDown();
  }
  // Puts a fresh reader on the bytes, so position and failure state start anew with each call and
  // a test may call it repeatedly. The bytes are held in the fixture, which lets callers pass a
  // temporary. Settings made on the earlier reader are gone afterwards.
  void Over(const std::vector<uint8_t>& bytes, int version) {
    bytes_ = bytes;
    in_.emplace(bytes_);
    in_->SetFormatVersion(static_cast<int16_t>(version));
  }
  // Runs the same write twice, first in measuring mode and then for real. A field written in one
  // mode but not the other shows up as a difference between the two positions.
  static std::vector<uint8_t> Written(const Game_Character& c) {
    SaveWriter measure(SaveWriter::Mode::kMeasure);
    c.WriteSave(measure);
    SaveWriter out;
    c.WriteSave(out);
    EXPECT_EQ(out.Position(), measure.Position()) << "both passes agree";
    return out.TakeBytes();
  }
  // Declared before the reader, so it is destroyed after it and the bytes outlast the reader on
  // them.
  std::vector<uint8_t> bytes_;
  std::optional<SaveReader> in_;
  // A save part whose every field differs from the start values.
  static CharacterSavePart Busy(int version) {
    // The text form is parsed first and the version and routes are then set on the struct. The
    // check is an EXPECT because an ASSERT cannot be used in a function that returns a value.
    std::string error;
    CharacterSavePart s;
    EXPECT_TRUE(fixture::ParseCharacterSave({
                                                "id 12",
                                                "position 9 7",
                                                "height 4",
                                                "erased 1",
                                                "tilegraphic 33",
                                                "chip people/guardTX.png",
                                                "opacity 128",
                                                "blend 2",
                                                "direction 4",
                                                "pattern 0",
                                                "forced 1",
                                                "through 1",
                                                "movetype 2",
                                                "speed 5",
                                                "frequency 4",
                                                "animationspeed 6",
                                                "routeindex 3",
                                                "savedrouteindex 1",
                                                "directionfix 1",
                                                "ontop 1",
                                                "turned 1",
                                                "extra 7 -8",
                                                "animation 0 1",
                                                "flash 0x64C8FF 30 5 1",
                                                "stepsize 2",
                                                "opacityshift -40 20 11",
                                                "overlay hat.png",
                                                "overlay",
                                                "overlay cape.png",
                                                "fixedcell 3",
                                                "throughmask 1",
                                                "offset 5 3",
                                                "animateinplace 1",
                                                "basepattern 2",
                                                "pagedirection 8",
                                            },
                                            &s, &error))
        << error;
    s.version = version;
    s.route.moveSpeed = 4;
    // One command with two arguments and a text puts nested variable-length data in the middle of
    // the part; if its length were misread, the fields after it would shift.
    s.route.commands.push_back(MoveCommand{12, {1, 2}, "se"});
    s.savedRoute.routeFlags = 1;
    return s;
  }
};

// Each row sets the options and then constructs a character from them. Three patterns give base 1
// and five give base 2, while four give base 0 although the character still starts on pattern 1.
// Whole-tile steps double the step size from one half tile to two.
TEST_F(CharacterRecordTest, ConstructionFollowsTheBasicData) {
  struct Case {
    const char* what;
    int patterns, wholeTiles, collision, chipDirections;
    int16_t pattern, basePattern;
    int32_t stepSize;
    uint8_t halfTileCollision, eightDirections;
  };
  const Case cases[] = {
      {"defaults: three patterns, half-tile steps", 3, 0, 0, 8, 1, 1, 1, 0, 1},
      {"five patterns, whole tiles, tall collision", 5, 1, 1, 4, 2, 2, 2, 1, 0},
      {"another pattern count keeps the base at 0", 4, 0, 0, 8, 1, 0, 1, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_BasicData.optionBytes[kOptionHeroPatterns] = static_cast<int8_t>(c.patterns);
    g_BasicData.optionBytes[kOptionWholeTileSteps] = static_cast<int8_t>(c.wholeTiles);
    g_BasicData.optionBytes[kOptionCollision] = static_cast<int8_t>(c.collision);
    g_BasicData.optionBytes[kOptionEightDirectionChips] = static_cast<int8_t>(c.chipDirections);
    const Game_Character ch;
    EXPECT_EQ(ch.Pattern, c.pattern);
    EXPECT_EQ(ch.BasePattern, c.basePattern);
    EXPECT_EQ(ch.PatternBase, c.basePattern);
    EXPECT_EQ(ch.StepSize, c.stepSize);
    EXPECT_EQ(ch.HalfTileCollision, c.halfTileCollision);
    EXPECT_EQ(ch.EightDirectionChip, c.eightDirections);
    // These route values and the single zero extra byte do not depend on the options, so they are
    // the same for every row.
    EXPECT_EQ(ch.Route.optionBits, 3);
    EXPECT_EQ(ch.Route.routeFlags, 2);
    EXPECT_EQ(ch.ExtraBytes, std::vector<uint8_t>{0});
  }
}

// The mark before the extension decides the kind: $ gives -1, T gives 1, TX gives 2. The extension
// counts when it is all lower or all upper case, so wallT.Png stays 0.
TEST_F(CharacterRecordTest, ChipKindComesFromTheSuffix) {
  struct Case {
    const char* name;
    int16_t kind;
  };
  const Case cases[] = {
      {"hero.png", 0},        {"gate$.png", -1},   {"wallT.PNG", 1},  {"guardTX.png", 2},
      {"guardTX.PNG", 2},     {"wallT.Png", 0},    {"gate$.pNg", 0},  {"", 0},
      {"aT.png_b$.PNG", -1},  // the later match wins
  };
  // One character takes all the names in turn, so a name without a mark must also set the kind
  // back to 0, as wallT.Png does right after a TX chip.
  Game_Character c;
  for (const Case& k : cases) {
    c.SetGraphic(k.name);
    EXPECT_EQ(c.ChipKind, k.kind) << k.name;
    EXPECT_EQ(c.ChipFileName, k.name);
  }
}

// Slots count from 1 and are held to the range 1 to 5, while the list is no longer than its last
// named slot. Clearing slot 5 of a three-entry list therefore leaves three entries, and writing
// slot 5 fills slot 4 with an empty name.
TEST_F(CharacterRecordTest, OverlaySlotsAreClampedAndTheListTrimmed) {
  Game_Character c;
  for (int slot = 1; slot <= 3; ++slot) c.SetOverlayChip("o" + std::to_string(slot), slot);
  c.SetOverlayChip("", 5);
  EXPECT_EQ(c.OverlayChipFileNames, (std::vector<std::string>{"o1", "o2", "o3"})) << "clearing slot 5";
  c.SetOverlayChip("top", 7);
  EXPECT_EQ(c.OverlayChipFileNames.size(), 5u);
  EXPECT_EQ(c.OverlayChipFileNames[4], "top") << "slot 7 writes slot 5";
  EXPECT_EQ(c.OverlayChipFileNames[3], "");
  c.SetOverlayChip("first", 0);
  EXPECT_EQ(c.OverlayChipFileNames[0], "first") << "slot 0 writes slot 1";
  // The earlier calls may have set the flag, so it is cleared here to show that removing an
  // overlay counts as a change too.
  c.OverlayChanged = 0;
  c.SetOverlayChip("", 5);
  EXPECT_EQ(c.OverlayChipFileNames.size(), 3u) << "trailing empty entries go";
  EXPECT_EQ(c.OverlayChanged, 1);
}

TEST_F(CharacterRecordTest, EachFormatVersionRestoresItsOwnFields) {
  struct Case {
    int version;
    bool animationFlags, flashAndShift, overlaysAndOffsets, animateInPlace, pageDirection;
  };
  // The rows are samples of what a version holds, from the barest form to the full one. They do
  // not say at which version in between a field first appears.
  const Case cases[] = {
      {111, false, false, false, false, false},
      {137, true, true, false, false, false},
      {140, true, true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    Over(fixture::EncodeCharacterSave(Busy(c.version)), c.version);
    Game_Character ch;
    // Values a field keeps when its save form does not hold it.
    ch.SetOverlayChip("old.png", 1);
    ch.PixelOffsetX = 6;
    ch.WalkingAnimation = 1;
    ch.SteppingAnimation = 0;
    // A value off the grid, so the later checks prove that reading works out the drawn position
    // anew instead of leaving it alone.
    ch.DrawX = 12345;
    ASSERT_TRUE(ch.ReadSave(*in_));
    // A reader that skips a field of this version would leave bytes over here, even if the
    // compared values happened to be right.
    EXPECT_EQ(in_->Position(), in_->Size()) << "the whole part is read";

    EXPECT_EQ(ch.Id, 12);
    EXPECT_EQ(ch.X, 9);
    EXPECT_EQ(ch.Y, 7);
    EXPECT_EQ(ch.Height, 4);
    EXPECT_EQ(ch.Erased, 1);
    EXPECT_EQ(ch.TileGraphic, 33);
    EXPECT_EQ(ch.ChipFileName, "people/guardTX.png");
    EXPECT_EQ(ch.ChipKind, 2) << "the name goes through SetGraphic";
    EXPECT_EQ(ch.Opacity, 128);
    EXPECT_EQ(ch.Direction, 4);
    EXPECT_EQ(ch.Pattern, 0);
    EXPECT_EQ(ch.Route.moveSpeed, 4);
    ASSERT_EQ(ch.Route.commands.size(), 1u);
    EXPECT_EQ(ch.Route.commands[0].text, "se");
    EXPECT_EQ(ch.SavedRoute.routeFlags, 1);
    EXPECT_EQ(ch.Frequency, 4) << "frequency comes before the animation speed";
    EXPECT_EQ(ch.AnimationSpeed, 6);
    EXPECT_EQ(ch.SavedRouteIndex, 1);
    EXPECT_EQ(ch.TurnedForEvent, 1);
    EXPECT_EQ(ch.ExtraValues, (std::vector<int32_t>{7, -8}));

    // Both flags were preset to the opposite of the saved 0 and 1, so a kept value can be told
    // from a restored one.
    EXPECT_EQ(ch.WalkingAnimation, c.animationFlags ? 0 : 1);
    EXPECT_EQ(ch.SteppingAnimation, c.animationFlags ? 1 : 0);
    EXPECT_EQ(ch.FlashColor, c.flashAndShift ? 0x64C8FF : 0);
    EXPECT_EQ(ch.StepSize, c.flashAndShift ? 2 : 1);
    EXPECT_EQ(ch.OpacityShiftTarget, c.flashAndShift ? -40 : 0);
    EXPECT_EQ(ch.OpacityShiftFrames, c.flashAndShift ? 20 : 0);
    EXPECT_EQ(ch.OpacityShiftFramesLeft, c.flashAndShift ? 11 : 0);
    if (c.overlaysAndOffsets) {
      EXPECT_EQ(ch.OverlayChipFileNames, (std::vector<std::string>{"hat.png", "", "cape.png"}));
      EXPECT_EQ(ch.FixedCell, 3);
      EXPECT_EQ(ch.DrawThroughMask, 1);
      EXPECT_EQ(ch.PixelOffsetX, 5);
      // A half tile is 64 drawing units and an offset step is 4, so X 9 with offset 5 gives 576 +
      // 20 = 596, and Y 7 with offset 3 gives 448 + 12 = 460.
      EXPECT_EQ(ch.DrawX, 2 * 32 * 9 + 4 * 5);
      EXPECT_EQ(ch.DrawY, 2 * 32 * 7 + 4 * 3);
    } else {
      EXPECT_EQ(ch.OverlayChipFileNames, std::vector<std::string>{"old.png"});
      // The old offset of 6 stays in the field but is not added to the drawn position, which is
      // 576 and not 600.
      EXPECT_EQ(ch.PixelOffsetX, 6);
      EXPECT_EQ(ch.DrawX, 2 * 32 * 9) << "the drawn position lands on the grid";
      EXPECT_EQ(ch.DrawY, 2 * 32 * 7);
    }
    EXPECT_EQ(ch.AnimateInPlace, c.animateInPlace ? 1 : 0);
    // Without the saved values, base pattern 1 and page direction 2 remain from construction.
    EXPECT_EQ(ch.BasePattern, c.pageDirection ? 2 : 1);
    EXPECT_EQ(ch.PageDirection, c.pageDirection ? 8 : 2);
  }
}

TEST_F(CharacterRecordTest, AWrittenPartIsTheCurrentFormAndReadsBackWhole) {
  Over(fixture::EncodeCharacterSave(Busy(140)), 140);
  Game_Character saved;
  ASSERT_TRUE(saved.ReadSave(*in_));
  const std::vector<uint8_t> bytes = Written(saved);
  // The expected bytes come from the fixture's own encoder, not from the class under test, so an
  // error made alike in ReadSave and WriteSave cannot hide.
  EXPECT_EQ(bytes, fixture::EncodeCharacterSave(Busy(140))) << "the writer writes format 140";

  Over(bytes, 140);
  Game_Character back;
  ASSERT_TRUE(back.ReadSave(*in_));
  EXPECT_EQ(Written(back), bytes);
  EXPECT_EQ(back.OverlayChipFileNames, saved.OverlayChipFileNames);
  EXPECT_EQ(back.DrawX, saved.DrawX);
}

TEST_F(CharacterRecordTest, ACharacterSavedInMidStepComesBackStanding) {
  Game_Character walker = At(4, 6);
  walker.Y = 8;  // the drawn position is still on its way down
  Over(Written(walker), 140);
  Game_Character back;
  ASSERT_TRUE(back.ReadSave(*in_));
  // The drawn position is taken from Y, 8 half tiles or 512 units, so nothing is left to walk and
  // the character counts as standing.
  EXPECT_EQ(back.DrawY, 2 * 32 * 8);
  EXPECT_FALSE(back.IsMoving());
}

TEST_F(CharacterRecordTest, ShortOrDamagedPartsFailWithoutPassingTheEnd) {
  const std::vector<uint8_t> whole = fixture::EncodeCharacterSave(Busy(140));
  // Cuts the part after every possible number of bytes, from none to one short of the whole, so
  // the end falls inside each field once. The return value and the reader's failed state must
  // agree.
  for (size_t keep = 0; keep < whole.size(); ++keep) {
    Over(std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(keep)), 140);
    Game_Character c;
    EXPECT_FALSE(c.ReadSave(*in_)) << keep << " bytes";
    EXPECT_TRUE(in_->Failed()) << keep << " bytes";
    EXPECT_LE(in_->Position(), in_->Size());
  }

  // Counts far beyond the bytes left are refused before anything is sized.
  enum Count { kExtraValues, kOverlays, kRouteCommands };
  for (const Count which : {kExtraValues, kOverlays, kRouteCommands}) {
    SCOPED_TRACE(which);
    // With the three lists empty their counts are zero, so adding one entry changes the count's
    // low byte before anything else, and the first difference marks where the count starts.
    CharacterSavePart s = Busy(140);
    s.extra.clear();
    s.overlays.clear();
    s.route.commands.clear();
    std::vector<uint8_t> bytes = fixture::EncodeCharacterSave(s);
    // Find the count: the first byte that changes when one entry is added.
    CharacterSavePart one = s;
    if (which == kExtraValues) one.extra.push_back(0);
    if (which == kOverlays) one.overlays.push_back("");
    if (which == kRouteCommands) one.route.commands.emplace_back();
    const std::vector<uint8_t> longer = fixture::EncodeCharacterSave(one);
    size_t at = 0;
    while (bytes[at] == longer[at]) ++at;
    if (which == kOverlays) {
      // Counts are stored low byte first: 0x30 0x75 is 0x7530, or 30,000, which still fits a
      // signed 16-bit value. The 59,904 used for the other lists does not.
      bytes[at] = 0x30, bytes[at + 1] = 0x75;  // 30,000 overlays
    } else {
      bytes[at] = 0x00, bytes[at + 1] = 0xEA;  // 59,904 entries
    }
    Over(bytes, 140);
    Game_Character c;
    EXPECT_FALSE(c.ReadSave(*in_));
    EXPECT_TRUE(in_->Failed());
    // A refused count must leave the lists empty, not sized and half filled.
    EXPECT_TRUE(c.ExtraValues.empty());
    EXPECT_TRUE(c.OverlayChipFileNames.empty());
    EXPECT_TRUE(c.Route.commands.empty());
  }
}

TEST_F(CharacterRecordTest, FileNamesComeFromTheLocaleCodePageUnchanged) {
  // Replaces whatever text it is given, so a file name sent through the message-text upgrade would
  // come out as "rewritten".
  struct Rewrite : LegacyEscapeUpgrade {
    std::string Upgrade(const std::string&) override { return std::string("rewritten"); }
  };
  // Static, so the registered pointer stays valid even if a failed ASSERT ends the test before the
  // hook is taken out.
  static Rewrite s_rewrite;
  SetLegacyEscapeUpgrade(&s_rewrite);
  CharacterSavePart s = Busy(111);
  s.chip = Utf8ToCodePage("キャラ\\勇者.png", "jpn_jpn.932");
  Over(fixture::EncodeCharacterSave(s), 111);
  // Must follow Over, which makes a new reader and would drop the setting.
  in_->SetTextIsUtf8(false);
  Game_Character c;
  ASSERT_TRUE(c.ReadSave(*in_));
  SetLegacyEscapeUpgrade(nullptr);
  EXPECT_EQ(c.ChipFileName, "キャラ\\勇者.png") << "converted, and not taken for a message text";
}

TEST_F(CharacterRecordTest, AnOverlongOverlayNameIsCut) {
  CharacterSavePart s = Busy(140);
  s.overlays = {std::string(300, 'a')};
  Over(fixture::EncodeCharacterSave(s), 140);
  Game_Character c;
  // An overlong name is no read failure: the part is accepted and the 300 characters are cut to
  // 259.
  ASSERT_TRUE(c.ReadSave(*in_));
  ASSERT_EQ(c.OverlayChipFileNames.size(), 1u);
  EXPECT_EQ(c.OverlayChipFileNames[0], std::string(259, 'a'));
}

// The route indexes keep their two bytes in the save part; an index past
// the 16-bit signed range is stored in the same two bytes and read back
// whole. With no chip name and empty routes the indexes stand at bytes 62
// and 64: id, x, y, height (16), erased (17), tile graphic (21), the name's
// count and its zero (24), four 16-bit values (32), two flags (34), two
// routes of six option bytes and a count each (54), and the four 16-bit
// values from the move type on (62).
TEST_F(CharacterRecordTest, RouteIndexesKeepTheirTwoBytesBeyond32767) {
  struct Case {
    int32_t routeIndex, savedIndex;
    uint8_t bytes[4];
  };
  // The low byte comes first: 40,000 is 0x9C40 and is stored as 40 9C. Read as signed it would
  // come back as -25,536, and 65,535 as -1, so the reader must widen both without a sign.
  const Case cases[] = {
      {3, 1, {0x03, 0x00, 0x01, 0x00}},
      {32'767, 0, {0xFF, 0x7F, 0x00, 0x00}},
      {40'000, 65'535, {0x40, 0x9C, 0xFF, 0xFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.routeIndex);
    Game_Character ch;
    ch.RouteIndex = c.routeIndex;
    ch.SavedRouteIndex = c.savedIndex;
    const std::vector<uint8_t> bytes = Written(ch);
    // Stops the test before the slice below could reach past the end of a shorter part.
    ASSERT_GE(bytes.size(), 66u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 62, bytes.begin() + 66),
              std::vector<uint8_t>(std::begin(c.bytes), std::end(c.bytes)));
    Over(bytes, 140);
    Game_Character back;
    ASSERT_TRUE(back.ReadSave(*in_));
    EXPECT_EQ(back.RouteIndex, c.routeIndex);
    EXPECT_EQ(back.SavedRouteIndex, c.savedIndex);
  }
}

TEST_F(CharacterRecordTest, TheDescriptionDirectiveWritesTheSameBytes) {
  test::TempDir dir;
  fixture::GameFolderWriter out(dir.Path());
  std::string error;
  ASSERT_TRUE(fixture::WriteDescription("charactersave hero.bin <<END\nversion 137\nid -2\nposition 4 6\n"
                                        "chip hero.png\nextra 1 2\ncut 2\nEND\n",
                                        out, &error))
      << error;
  // Built by hand with the values of the text above. Fields that neither names keep their start
  // values on both sides, so the bytes must match exactly.
  CharacterSavePart s;
  s.version = 137;
  s.id = -2;
  s.x = 4;
  s.y = 6;
  s.chip = "hero.png";
  s.extra = {1, 2};
  s.cut = 2;
  const std::string bytes = test::ReadFile(dir.Path() / "hero.bin");
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), fixture::EncodeCharacterSave(s));
}

// An unknown word is refused and named in the error, and a known word with too few values, here a
// position without its y, is refused as well.
TEST_F(CharacterRecordTest, TheDescriptionRefusesUnknownLines) {
  CharacterSavePart s;
  std::string error;
  EXPECT_FALSE(fixture::ParseCharacterSave({"colour 3"}, &s, &error));
  EXPECT_NE(error.find("colour"), std::string::npos);
  EXPECT_FALSE(fixture::ParseCharacterSave({"position 3"}, &s, &error));
}

}  // namespace
}  // namespace narv
