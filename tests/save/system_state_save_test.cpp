// The system state's part of a save, checked against bytes laid out item by
// item for each format version.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "catalogue/message_catalogue.h"
#include "data/database.h"
#include "data/save_stream.h"
#include "data/save_text.h"
#include "save/system_state_save.h"
#include "state/game_state.h"
#include "support/hand_bytes.h"

namespace narv {
namespace {

using test::HandBytes;

// The value a hand-built part gives to the n-th number of item `item`.
int32_t V(int item, int n = 0) { return item * 100 + n; }
// The item and index are spelled out in the text, so T(27, 1) is "t27.1". A text that lands in the
// wrong field names the place it came from.
std::string T(int item, int n = 0) { return "t" + std::to_string(item) + "." + std::to_string(n); }

// A saved list's entries, whatever container holds them.
template <typename List>
std::vector<typename List::value_type> Entries(const List& list) {
  return {list.begin(), list.end()};
}

// Copies the bit pattern, where a cast would convert the value: 1.0f gives 0x3F800000 and not 1.
// The hand-built part needs the float as it is stored.
int32_t FloatBits(float f) {
  int32_t bits = 0;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

// The parts of a save that tests vary. The defaults follow T() and V() like the rest of
// SystemPart(), so a test that replaces one list still knows what the other items hold.
struct Lists {
  std::vector<std::string> graphics{T(22, 0), T(22, 1)};
  std::vector<int32_t> shadows{V(23, 0), V(23, 1), V(23, 2), V(23, 3), V(23, 4)};
  std::vector<std::string> fonts{T(51, 0), T(51, 1), T(51, 2), T(51, 3), T(51, 4)};
  std::string panorama = T(31, 0), prefix = T(27, 0);
};

// The system part of a save of `version`, every item that format holds.
std::vector<uint8_t> SystemPart(int version, const Lists& l = Lists()) {
  // The bytes are laid out here by hand and not by the writer under test, so an error shared by
  // the reader and the writer can still show. The order of the statements is the order in the
  // save; moving one changes the format being tested.
  HandBytes p;
  p.U8(1).U8(2);
  p.I32(V(2)).I32(V(3)).I32(V(4)).I32(V(5));
  // Loading leaves both fields alone, so they can't come back from these bytes. A test that
  // compares written bytes with this part has to set drawStep to 1.0f and frameSkip to 0 first.
  p.I32(FloatBits(1.0f)).I32(0);  // the draw step and the frame skip
  for (int i = 0; i < 9; ++i) p.I32(V(8, i));
  // The casts lose nothing: the largest value written as 16 bits is V(26), which is 2600.
  for (int i = 0; i < 11; ++i) p.I16(static_cast<int16_t>(V(9, i)));
  for (int i = 0; i < 5; ++i) p.I16(static_cast<int16_t>(V(10, i)));
  for (int i = 0; i < 9; ++i) p.I32(V(11, i));
  // Items held in a single byte carry the bare item number, since V(12) would be 1200 and does not
  // fit.
  p.U8(12).I16(static_cast<int16_t>(V(13)));
  p.I32(V(14, 0)).I32(V(14, 1));
  for (int i = 0; i < 4; ++i) p.I16(static_cast<int16_t>(V(15, i)));
  for (int i = 0; i < 3; ++i) p.I32(V(16, i));
  p.U8(17);
  // Formats up to 96 have one more number ahead of the scroll lock. A reader that missed it would
  // take -96 as the scroll lock and end four bytes early, which the position check in Read()
  // catches.
  if (version <= 96) p.I32(-96);
  p.I32(V(18));
  // From here on an item is present from the format that introduced it onwards. Format 97 lacks
  // both the extra number above and this pair, and 99 has the same items as 98.
  if (version >= 98) p.I32(V(19, 0)).I32(V(19, 1));
  if (version >= 100) {
    p.I32(V(20, 0)).I32(V(20, 1)).U8(21);
    // The count comes from the list itself, so an empty or a longer list in Lists still gives a
    // well-formed part.
    p.I32(static_cast<int32_t>(l.graphics.size()));
    for (const std::string& s : l.graphics) p.Text32(s);
    p.I32(static_cast<int32_t>(l.shadows.size()));
    for (int32_t v : l.shadows) p.I32(v);
    for (int i = 0; i < 5; ++i) p.I32(V(24, i));
  }
  if (version >= 101) {
    for (int i = 0; i < 6; ++i) p.I32(V(25, i));
  }
  if (version >= 102) p.I16(static_cast<int16_t>(V(26)));
  if (version >= 103) p.Text16(l.prefix).Text16(T(27, 1));
  if (version >= 104) p.I32(V(28));
  if (version >= 106) p.I32(V(29, 0)).I32(V(29, 1)).I32(V(29, 2));
  if (version >= 108) {
    p.Text16(T(30, 0)).I32(V(30, 1)).I32(V(30, 2)).I32(V(30, 3));
    p.Text16(T(30, 4)).I32(V(30, 5)).I32(V(30, 6)).I32(V(30, 7));
  }
  if (version >= 109) p.Text16(l.panorama).Text16(T(31, 1)).U8(32);
  if (version >= 110) p.U8(33);
  if (version >= 119) p.Text16(T(34, 0)).Text16(T(34, 1)).Text16(T(34, 2));
  // Pairs of first format and item, for items that are one number. They must stay in ascending
  // order because the loop writes them in sequence: format 125 gets items 35, 36 and 37 and stops
  // before 38.
  const int singles[][2] = {{121, 35}, {122, 36}, {124, 37}, {126, 38}, {128, 39}};
  for (const auto& [from, item] : singles) {
    if (version >= from) p.I32(V(item));
  }
  if (version >= 129) p.I32(V(40, 0)).I32(V(40, 1));
  if (version >= 130) p.I32(1);  // smooth map drawing: 0 or 1
  if (version >= 131) p.I32(1);  // no tile layers in saves: 0 or 1
  if (version >= 132) {
    for (int i = 0; i < 4; ++i) p.I32(V(43, i));
  }
  if (version >= 134) p.U8(44);
  if (version >= 136) p.U8(45);
  if (version >= 137) {
    p.I32(V(46, 0)).I32(0).I32(V(46, 2)).I32(V(46, 3));  // the filters stay off
    // Both runs of twelve hold six numbers for the scene filter and then six for the screen
    // filter. Within a six come hue, saturation, brightness and blur, then two frame counts. The
    // first run has the targets and the frames left, the second the starts and the total frames.
    for (int i = 0; i < 12; ++i) p.I32(V(47, i));
    for (int i = 0; i < 12; ++i) p.I32(V(48, i));
  }
  if (version >= 138) {
    p.I32(V(49, 0)).I32(V(49, 1)).I32(V(49, 2)).I32(-1);
    p.Text32(T(50));
    p.I32(static_cast<int32_t>(l.fonts.size()));
    for (const std::string& s : l.fonts) p.Text32(s);
  }
  return p.b;
}

// Shares the database the writer consults for music rows, and a reading helper that checks the
// reader's end state along with the result. Both the database and the message language are
// globals, so they are set up and put back around each test.
class SystemStateSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Music lists long enough that the rows saved here are not spare ones.
    g_SystemDb.tables.assign(3, DbTable());
    g_SystemDb.types.assign(3, DbType());
    // Types 1 and 2 are the music lists. The parts use rows V(4) = 400 and V(5) = 500, and a row
    // near or past the end of its list is saved as -3, which would break the byte comparisons.
    for (int type : {1, 2}) g_SystemDb.tables[type].rows.resize(1000);
  }
  // Clears what tests here change globally: the database, the escape upgrade handler and the
  // message language. Left in place, they would alter the results of whichever test runs next.
  void TearDown() override {
    g_SystemDb = Database();
    SetLegacyEscapeUpgrade(nullptr);
    ResetMessageLanguage();
  }

  // The format version and the text encoding have to be set before the read, since they decide
  // which items are expected and how texts are converted. The result is returned so that a caller
  // can stop with ASSERT_TRUE before looking at the fields.
  static bool Read(SystemState& s, const std::vector<uint8_t>& bytes, int version, bool utf8 = true) {
    SaveReader in(bytes);
    in.SetFormatVersion(static_cast<int16_t>(version));
    in.SetTextIsUtf8(utf8);
    const bool ok = ReadSystemStateSave(s, in);
    EXPECT_EQ(ok, !in.Failed());
    if (ok) {
      // Catches an item the reader does not know about even when the fields a test looks at are
      // all right, for instance one at the very end of the part.
      EXPECT_EQ(in.Position(), in.Size()) << "the whole part is read";
    }
    return ok;
  }
};

TEST_F(SystemStateSaveTest, ACurrentPartFillsEveryFieldAndWritesBackItsOwnBytes) {
  const std::vector<uint8_t> bytes = SystemPart(kSaveFormatVersion);
  SystemState s;
  // Both values differ from the 1.0f and 0 in the bytes. If the load stored the saved ones, the
  // two checks after it would fail.
  s.drawStep = 0.25f;
  s.frameSkip = 2;
  ASSERT_TRUE(Read(s, bytes, kSaveFormatVersion));
  const MessageSettings& m = s.message;
  const ScreenEffects& e = s.effects;

  EXPECT_EQ(s.drawStep, 0.25f) << "the draw step stays the running game's";
  EXPECT_EQ(s.frameSkip, 2);
  // The 64-bit members let fields of different integer widths share one table, and the name
  // identifies the entry when a comparison fails.
  struct Field {
    const char* name;
    int64_t got, want;
  };
  // Neighbouring items hold different values, so a swap shows up here: with V(8, 2) = 802 and V(8,
  // 3) = 803, exchanged window positions fail both rows. The byte comparison further down can't
  // see a swap made alike in the reader and the writer, because the two cancel out. A new field
  // therefore needs its own row.
  const Field fields[] = {
      {"reserved byte 1", s.save.reservedBytes[1], 2},
      {"play time", s.playTimeSeconds, V(2)},
      {"reserved", s.save.reservedInt, V(3)},
      {"bgm row", s.sound.CurrentBgmEntry, V(4)},
      {"bgs row", s.sound.CurrentBgsEntry, V(5)},
      {"face", m.faceGraphic, V(8, 0)},
      {"message y", m.messageWindowY, V(8, 2)},
      {"choice x", m.choiceWindowX, V(8, 3)},
      {"cursor se", m.cursorSe, V(8, 6)},
      {"initial choice", m.initialChoice, V(8, 8)},
      {"tone blue", e.tone[2], V(9, 2)},
      {"tone target red", e.toneTarget[0], V(9, 3)},
      {"tone start blue", e.toneStart[2], V(9, 8)},
      {"tone frames left", e.toneFramesLeft, V(9, 9)},
      {"tone frames", e.toneFrames, V(9, 10)},
      {"flash green", e.flash.colour[1], V(10, 1)},
      {"flash frames left", e.flash.framesLeft, V(10, 3)},
      {"flash frames", e.flash.frames, V(10, 4)},
      {"font size", s.defaultFontSize, V(11, 0)},
      {"panorama scroll y", s.mapView.panoramaScrollY, V(11, 3)},
      {"fog number", s.mapView.fogNumber, V(11, 4)},
      {"fog opacity", s.mapView.fogOpacity, V(11, 8)},
      {"moves during events", s.party.movesDuringEvents, 12},
      {"party shadow", s.party.partyShadowNumber, V(13)},
      {"repeat first wait", s.keyRepeatDelay, V(14, 0)},
      {"repeat next wait", s.keyRepeatInterval, V(14, 1)},
      {"page cursor x", m.pageCursorX, V(15, 0)},
      {"page cursor y", m.pageCursorOffsetY, V(15, 1)},
      {"key text y", s.keyInputTextY, V(15, 3)},
      {"message speed", m.messageSpeed, V(16, 0)},
      {"picture text speed", m.PictureTextSpeed, V(16, 1)},
      {"open delay", m.messageOpenDelay, V(16, 2)},
      {"choice fade", m.choiceFadeIn, 17},
      {"scroll lock", s.mapView.scrollLocked, V(18)},
      {"text shadow", m.ShadowOffset, V(19, 0)},
      {"mouse input", m.mouseInput, V(19, 1)},
      {"transition index", s.TransitionSettingIndex, V(20, 0)},
      {"transition frames", s.TransitionSettingFrames, V(20, 1)},
      {"transition wait", s.TransitionSettingWait, 21},
      {"follower shadow 4", s.party.followerShadowNumbers[4], V(23, 4)},
      {"cursor blend", m.choiceCursorBlend, V(24, 0)},
      {"panorama parallax", s.mapView.panoramaParallax, V(24, 1)},
      {"fog parallax", s.mapView.fogParallax, V(24, 2)},
      {"cancel key repeat", s.cancelKeyRepeat, V(24, 4)},
      {"decide key", s.keyboardCodes[0], V(25, 0)},
      {"decide button", s.padMasks[0], V(25, 1)},
      {"cancel key", s.keyboardCodes[1], V(25, 2)},
      {"sub button", s.padMasks[2], V(25, 5)},
      {"follower gap", s.party.followerGap, V(26)},
      {"frame counter", s.frameCounter, V(28)},
      {"bgm master", s.sound.BgmVolumeSetting, V(29, 0)},
      {"se master", s.sound.SeVolumeSetting, V(29, 2)},
      {"bgm volume", s.sound.CurrentBgmVolume, V(30, 1)},
      {"bgm extra", s.sound.CurrentBgmExtra, V(30, 3)},
      {"bgs tempo", s.sound.CurrentBgsTempo, V(30, 6)},
      {"mouse pointer", s.mouseCursorVisible, 32},
      {"followers copy", s.party.followersCopyHero, 33},
      {"reserved 121", s.save.reservedInt121, V(35)},
      {"key text smoothing", s.keyInputTextSmoothing, V(36)},
      {"forced route", s.party.forcedRouteNoWait, V(37)},
      {"ruby size", m.RubyFontSize, V(38)},
      {"tile draw mode", s.mapView.tileImageMode, V(39)},
      {"sharp pictures", s.sharpPictureScaling, V(40, 0)},
      {"font thickness", m.FontThickness, V(40, 1)},
      {"smooth map", s.mapView.tileSampling, 1},
      {"skip layers", s.skipTileLayersInSave, 1},
      {"diagonal y", s.party.diagonalSpeedPercentY, V(43, 1)},
      {"camera x", s.mapView.cameraOffsetX, V(43, 2)},
      {"camera y", s.mapView.cameraOffsetY, V(43, 3)},
      {"pov", s.useHat, 44},
      {"stick", s.useStick, 45},
      {"reserved 137", s.save.reservedInt137, V(46, 0)},
      {"filters", e.filtersOn, 0},
      {"scene hue mode", e.sceneFilter.hueMode, V(46, 2)},
      {"screen hue mode", e.screenFilter.hueMode, V(46, 3)},
      {"scene hue target", e.sceneFilter.hueTarget, V(47, 0)},
      {"scene blur target", e.sceneFilter.blurTarget, V(47, 3)},
      {"scene hsb left", e.sceneFilter.hsbFramesLeft, V(47, 4)},
      {"scene blur left", e.sceneFilter.blurFramesLeft, V(47, 5)},
      {"screen hue target", e.screenFilter.hueTarget, V(47, 6)},
      {"screen blur left", e.screenFilter.blurFramesLeft, V(47, 11)},
      {"scene saturation start", e.sceneFilter.satStart, V(48, 1)},
      {"scene blur start", e.sceneFilter.blurStart, V(48, 3)},
      {"scene hsb frames", e.sceneFilter.hsbFrames, V(48, 4)},
      {"screen brightness start", e.screenFilter.brightStart, V(48, 8)},
      {"screen blur frames", e.screenFilter.blurFrames, V(48, 11)},
      {"mask switch", s.mapView.mapMaskSwitch, V(49, 0)},
      {"choice pad y", m.choicePadY, V(49, 2)},
      {"language override", m.messageLanguageOverride, -1},
  };
  for (const Field& f : fields) EXPECT_EQ(f.got, f.want) << f.name;
  EXPECT_EQ(s.party.rememberedPartyGraphics, (std::vector<std::string>{T(22, 0), T(22, 1)}));
  EXPECT_EQ(m.messagePrefix, T(27, 0));
  EXPECT_EQ(m.messageSuffix, T(27, 1));
  EXPECT_EQ(s.sound.CurrentBgmName, T(30, 0));
  EXPECT_EQ(s.sound.CurrentBgsName, T(30, 4));
  EXPECT_EQ(s.mapView.panoramaFileName, T(31, 0));
  EXPECT_EQ(s.mapView.fogFileName, T(31, 1));
  EXPECT_EQ(s.save.reservedTexts[2], T(34, 2));
  EXPECT_EQ(s.save.reservedText138, T(50));
  EXPECT_EQ(m.FontRequests[0], T(51, 0));
  EXPECT_EQ(m.FontRequests[4], T(51, 4));

  // The writer lays out the same items in the same order, with the draw
  // step and the frame skip it has.
  s.drawStep = 1.0f;
  s.frameSkip = 0;
  SaveWriter out;
  EXPECT_TRUE(WriteSystemStateSave(s, out));
  // Covers the items that have no row in the table above: a value dropped on loading would be
  // missing from the written bytes.
  EXPECT_EQ(out.Bytes(), bytes);
  // A measuring writer advances its position but keeps no bytes. Its position has to match the
  // real size exactly, so the writing code must take the same path in both modes.
  SaveWriter measure(SaveWriter::Mode::kMeasure);
  WriteSystemStateSave(s, measure);
  EXPECT_EQ(measure.Position(), static_cast<int>(bytes.size()));
  EXPECT_TRUE(measure.Bytes().empty());
}

TEST_F(SystemStateSaveTest, EachFormatReadsTheItemsItHoldsAndLeavesTheLaterOnes) {
  // Each format, with a field of the first item it adds and one of the
  // first item it lacks.
  struct Case {
    int version;
    // Plain function pointers, which the lambdas below can convert to because they capture
    // nothing. The return type must match exactly, hence the casts to int32_t on fields of other
    // types.
    int32_t (*added)(const SystemState&);
    // Null where the table has no later item to check, from format 138 on.
    int32_t (*lacking)(const SystemState&);
  };
  const auto scroll = [](const SystemState& s) { return s.mapView.scrollLocked; };
  const auto shadow = [](const SystemState& s) { return s.message.ShadowOffset; };
  const auto transition = [](const SystemState& s) { return s.TransitionSettingIndex; };
  const auto decide = [](const SystemState& s) { return s.keyboardCodes[0]; };
  const auto gap = [](const SystemState& s) { return static_cast<int32_t>(s.party.followerGap); };
  // A text is represented by its length: "t27.0" gives 5, and a state without a prefix gives 0.
  const auto prefix = [](const SystemState& s) { return static_cast<int32_t>(s.message.messagePrefix.size()); };
  const auto counter = [](const SystemState& s) { return s.frameCounter; };
  const auto master = [](const SystemState& s) { return s.sound.BgmVolumeSetting; };
  const auto bgmVolume = [](const SystemState& s) { return s.sound.CurrentBgmVolume; };
  const auto mouse = [](const SystemState& s) { return static_cast<int32_t>(s.mouseCursorVisible); };
  const auto copy = [](const SystemState& s) { return static_cast<int32_t>(s.party.followersCopyHero); };
  const auto reserved = [](const SystemState& s) { return static_cast<int32_t>(s.save.reservedTexts[0].size()); };
  const auto r121 = [](const SystemState& s) { return s.save.reservedInt121; };
  const auto smoothing = [](const SystemState& s) { return s.keyInputTextSmoothing; };
  const auto forced = [](const SystemState& s) { return s.party.forcedRouteNoWait; };
  const auto ruby = [](const SystemState& s) { return s.message.RubyFontSize; };
  const auto mode = [](const SystemState& s) { return s.mapView.tileImageMode; };
  const auto sharp = [](const SystemState& s) { return s.sharpPictureScaling; };
  const auto smooth = [](const SystemState& s) { return static_cast<int32_t>(s.mapView.tileSampling); };
  const auto skip = [](const SystemState& s) { return s.skipTileLayersInSave; };
  const auto camera = [](const SystemState& s) { return s.mapView.cameraOffsetY; };
  const auto hat = [](const SystemState& s) { return static_cast<int32_t>(s.useHat); };
  const auto stick = [](const SystemState& s) { return static_cast<int32_t>(s.useStick); };
  const auto hue = [](const SystemState& s) { return s.effects.sceneFilter.hueMode; };
  const auto mask = [](const SystemState& s) { return s.mapView.mapMaskSwitch; };
  // A format that adds nothing repeats the accessors of the one before it: 105 still holds the
  // frame counter of 104 and still lacks the master volumes of 106. When a format gains an item,
  // its row and the `lacking` accessor of the rows just before it change together.
  const Case cases[] = {
      {95, scroll, shadow},      {96, scroll, shadow},    {97, scroll, shadow},       {98, shadow, transition},
      {99, shadow, transition},  {100, transition, decide}, {101, decide, gap},       {102, gap, prefix},
      {103, prefix, counter},    {104, counter, master},  {105, counter, master},     {106, master, bgmVolume},
      {107, master, bgmVolume},  {108, bgmVolume, mouse}, {109, mouse, copy},         {110, copy, reserved},
      {118, copy, reserved},     {119, reserved, r121},   {120, reserved, r121},      {121, r121, smoothing},
      {122, smoothing, forced},  {123, smoothing, forced}, {124, forced, ruby},       {125, forced, ruby},
      {126, ruby, mode},         {127, ruby, mode},       {128, mode, sharp},         {129, sharp, smooth},
      {130, smooth, skip},       {131, skip, camera},     {132, camera, hat},         {133, camera, hat},
      {134, hat, stick},         {135, hat, stick},       {136, stick, hue},          {137, hue, mask},
      {138, mask, nullptr},      {139, mask, nullptr},    {140, mask, nullptr},
  };
  // Comparing with a default state avoids writing the defaults down here. It relies on the value
  // in SystemPart() differing from the default, otherwise "read" and "left as it was" would look
  // the same.
  const SystemState fresh;
  for (const Case& c : cases) {
    // Names the format in a failure, including those raised inside Read(), which does not know
    // which case called it.
    SCOPED_TRACE(c.version);
    SystemState s;
    ASSERT_TRUE(Read(s, SystemPart(c.version), c.version));
    EXPECT_EQ(s.message.choiceFadeIn, 17) << "the items every format holds";
    EXPECT_NE(c.added(s), c.added(fresh)) << "read";
    if (c.lacking) {
      EXPECT_EQ(c.lacking(s), c.lacking(fresh)) << "left as it was";
    }
  }
}

TEST_F(SystemStateSaveTest, MusicOnASpareRowIsSavedAsPlayedByName) {
  struct Case {
    int rows;  // -1: no such list
    int32_t row, saved;
  };
  // The results fit one rule: a row is kept if it is below the number of rows minus ten, and
  // otherwise saved as -3. With 30 rows the limit is 20, so 19 and -1 are kept while 20, 29 and 35
  // are not. With 5 rows the limit is -5, so even -1 becomes -3. With 11 rows just row 0 passes. A
  // missing list gives -3 for any row tried.
  const Case cases[] = {
      {30, -1, -1}, {30, 0, 0},   {30, 19, 19},  {30, 20, -3}, {30, 29, -3},
      {30, 35, -3}, {5, -1, -3},  {-1, 0, -3},   {-1, -1, -3}, {11, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << " rows, row " << c.row);
    if (c.rows < 0) {
      // With a single type left, types 1 and 2 do not exist at all, which is a different case from
      // lists with no rows.
      g_SystemDb.tables.resize(1);
      g_SystemDb.types.resize(1);
    } else {
      // Rebuilt for each case because an earlier one may have cut the database down to one type,
      // as happens just before the 11-row case.
      g_SystemDb.tables.assign(3, DbTable());
      g_SystemDb.types.assign(3, DbType());
      g_SystemDb.tables[1].rows.resize(static_cast<size_t>(c.rows));
      g_SystemDb.tables[2].rows.resize(static_cast<size_t>(c.rows));
    }
    SystemState s;
    s.sound.CurrentBgmEntry = c.row;
    s.sound.CurrentBgsEntry = c.row;
    SaveWriter out;
    WriteSystemStateSave(s, out);
    SystemState back;
    // No format version is set here, so the reader's starting version has to suit what the writer
    // lays out.
    SaveReader in(out.Bytes());
    ASSERT_TRUE(ReadSystemStateSave(back, in));
    EXPECT_EQ(back.sound.CurrentBgmEntry, c.saved);
    EXPECT_EQ(back.sound.CurrentBgsEntry, c.saved);
  }
}

// A saved list is laid over the one already in the state: its entries replace the front, the list
// grows if it is too short, and entries past the saved count stay. A load into a state in use can
// therefore keep old entries at the end.
TEST_F(SystemStateSaveTest, SavedListsReplaceTheirFirstEntriesOnly) {
  Lists l;
  l.graphics.clear();
  l.shadows = {7, 8, 9};
  l.fonts = {"A", "B", "C", "D", "E", "F", "G"};  // more than the five slots
  SystemState s;
  s.party.rememberedPartyGraphics = {"hero.png"};
  s.party.followerShadowNumbers = {1, 2, 3, 4, 5};
  ASSERT_TRUE(Read(s, SystemPart(kSaveFormatVersion, l), kSaveFormatVersion));
  EXPECT_EQ(s.party.rememberedPartyGraphics, std::vector<std::string>{"hero.png"}) << "a count of 0 leaves the list";
  // Three saved shadows over {1, 2, 3, 4, 5} replace the first three, and 4 and 5 remain.
  EXPECT_EQ(Entries(s.party.followerShadowNumbers), (std::vector<int32_t>{7, 8, 9, 4, 5}));
  EXPECT_EQ(Entries(s.message.FontRequests), l.fonts) << "the five slots grow to the stored count";

  l.graphics = {"a.png", "b.png", "c.png"};
  s.party.rememberedPartyGraphics = {"x.png", "y.png", "z.png", "w.png"};
  ASSERT_TRUE(Read(s, SystemPart(kSaveFormatVersion, l), kSaveFormatVersion));
  // Three saved names over four leave "w.png" in the last place.
  EXPECT_EQ(s.party.rememberedPartyGraphics, (std::vector<std::string>{"a.png", "b.png", "c.png", "w.png"}));
  s.party.rememberedPartyGraphics = {};
  ASSERT_TRUE(Read(s, SystemPart(kSaveFormatVersion, l), kSaveFormatVersion));
  EXPECT_EQ(s.party.rememberedPartyGraphics, l.graphics) << "a shorter list grows";
}

TEST_F(SystemStateSaveTest, ListsLongerThanFiveAreReadWholeAndSavedWhole) {
  // Follower shadows and font requests past five, as a save may hold them.
  Lists l;
  // Seven shadows against six fonts: the different lengths show that each list goes by its own
  // count and not by a shared or fixed one.
  l.shadows = {V(23, 0), V(23, 1), V(23, 2), V(23, 3), V(23, 4), V(23, 5), V(23, 6)};
  l.fonts = {T(51, 0), T(51, 1), T(51, 2), T(51, 3), T(51, 4), T(51, 5)};
  const std::vector<uint8_t> bytes = SystemPart(kSaveFormatVersion, l);
  SystemState s;
  ASSERT_TRUE(Read(s, bytes, kSaveFormatVersion));
  EXPECT_EQ(Entries(s.party.followerShadowNumbers), l.shadows);
  EXPECT_EQ(Entries(s.message.FontRequests), l.fonts);

  // The next save writes every entry, and the entries past five go on
  // through a load into a fresh state and its save.
  s.drawStep = 1.0f;
  s.frameSkip = 0;
  SaveWriter out;
  WriteSystemStateSave(s, out);
  EXPECT_EQ(out.Bytes(), bytes);
  SystemState again;
  // A fresh state needs these two set again, since the load does not take them from the bytes and
  // the second save has to match the first.
  again.drawStep = 1.0f;
  again.frameSkip = 0;
  ASSERT_TRUE(Read(again, out.Bytes(), kSaveFormatVersion));
  SaveWriter second;
  WriteSystemStateSave(again, second);
  EXPECT_EQ(second.Bytes(), bytes);

  // A fresh state still has its five of each.
  const SystemState fresh;
  // The defaults are five shadows of -1 and five empty font names. Growing the lists of one state
  // must not change what another starts with.
  EXPECT_EQ(Entries(fresh.party.followerShadowNumbers), std::vector<int32_t>(5, -1));
  EXPECT_EQ(Entries(fresh.message.FontRequests), std::vector<std::string>(5));
}

TEST_F(SystemStateSaveTest, OnlyTheBackdropNamesAndReservedTextsOfOlderSavesGetTheirEscapesUpgraded) {
  struct Bracketed : LegacyEscapeUpgrade {
    // The brackets show whether a text went through the upgrade and how often: a second pass would
    // give "[[pano.png]]".
    std::string Upgrade(const std::string& text) override { return "[" + text + "]"; }
  };
  // Static because the registered pointer stays in use until TearDown() clears it, which happens
  // after the locals of the test body are gone.
  static Bracketed s_bracketed;
  SetLegacyEscapeUpgrade(&s_bracketed);
  Lists l;
  l.panorama = "pano.png";
  l.prefix = "pre";
  // The two formats on either side of the change: 124 is the last whose texts are upgraded, 125
  // the first whose texts are taken as they are.
  for (const int version : {124, 125}) {
    SCOPED_TRACE(version);
    SystemState s;
    ASSERT_TRUE(Read(s, SystemPart(version, l), version));
    const bool old = version < 125;
    EXPECT_EQ(s.mapView.panoramaFileName, old ? "[pano.png]" : "pano.png");
    EXPECT_EQ(s.mapView.fogFileName, old ? "[" + T(31, 1) + "]" : T(31, 1));
    EXPECT_EQ(s.save.reservedTexts[1], old ? "[" + T(34, 1) + "]" : T(34, 1));
    EXPECT_EQ(s.message.messagePrefix, "pre") << "message texts keep their form";
    EXPECT_EQ(s.sound.CurrentBgmName, T(30, 0));
  }
}

TEST_F(SystemStateSaveTest, TextsOfACodePageSaveBecomeUtf8) {
  Lists l;
  l.prefix = "\x82\xa0";  // a hiragana letter in the game's code page
  SystemState s;
  // The last argument tells the reader that the texts are in the code page. The format version is
  // the current one, so the conversion hangs on this flag and not on the age of the save.
  ASSERT_TRUE(Read(s, SystemPart(kSaveFormatVersion, l), kSaveFormatVersion, false));
  EXPECT_EQ(s.message.messagePrefix, "\xe3\x81\x82");
  // Plain ASCII has the same bytes in both encodings and must come through the conversion
  // unchanged.
  EXPECT_EQ(s.message.messageSuffix, T(27, 1));
}

TEST_F(SystemStateSaveTest, ALoadedStateSetsTheFilterScreenAndTheMessageLanguage) {
  // A current part with the filters on (item 46) and a language override
  // (item 49), each in turn.
  struct Case {
    uint8_t filters;
    int32_t override, language;
  };
  // The override is clamped to 0 and 1: 7 becomes 1, -5 becomes 0, and 0 stays.
  const Case cases[] = {{1, 7, 1}, {0, -5, 0}, {0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.override);
    // Starts from the other language, so the check below can't pass merely because the language
    // was left alone.
    g_MessageLanguage = 1 - c.language;
    SystemState source;
    source.effects.filtersOn = c.filters;
    source.message.messageLanguageOverride = c.override;
    SaveWriter out;
    WriteSystemStateSave(source, out);
    SystemState s;
    ASSERT_TRUE(Read(s, out.TakeBytes(), kSaveFormatVersion));
    // Loading has two steps. Reading fills in the data, and ApplyLoadedSystemState() then creates
    // the filter screen and switches the language. Here -1 means that there is no filter screen,
    // and a caller that skips the second step stays without one.
    EXPECT_EQ(s.effects.filterScreen, -1) << "reading alone makes nothing";
    ApplyLoadedSystemState(s);
    EXPECT_EQ(s.effects.filterScreen != -1, c.filters != 0);
    EXPECT_EQ(g_MessageLanguage, c.language) << "clamped to the languages there are";
  }

  // An older save holds neither: the filters stay off, the language stays.
  g_MessageLanguage = 0;
  SystemState older;
  // Format 136 is the last before the filters arrive in 137, and the language override follows in
  // 138.
  ASSERT_TRUE(Read(older, SystemPart(136), 136));
  ApplyLoadedSystemState(older);
  EXPECT_EQ(older.effects.filtersOn, 0);
  EXPECT_EQ(older.effects.filterScreen, -1);
  EXPECT_EQ(g_MessageLanguage, 0);
}

TEST_F(SystemStateSaveTest, APartCutShortOrChangedIsRefusedOrReadWithinItsData) {
  const std::vector<uint8_t> bytes = SystemPart(kSaveFormatVersion);
  // Tries every length short of the full part, starting with no data at all. The last item is a
  // font name that the format requires, so even a part one byte short has to be refused.
  for (size_t keep = 0; keep < bytes.size(); ++keep) {
    SystemState s;
    SaveReader in(bytes.data(), keep);
    EXPECT_FALSE(ReadSystemStateSave(s, in)) << keep;
    EXPECT_TRUE(in.Failed()) << keep;
  }
  // Any one byte changed: never a read past the data.
  for (size_t at = 0; at < bytes.size(); ++at) {
    // 0xFF inverts the whole byte, while 0x80 flips its top bit alone. In the most significant
    // byte of a count or length, that bit turns the number negative.
    for (const uint8_t flip : {uint8_t{0xFF}, uint8_t{0x80}}) {
      std::vector<uint8_t> bad = bytes;
      bad[at] ^= flip;
      SystemState s;
      SaveReader in(bad);
      const bool ok = ReadSystemStateSave(s, in);
      // A changed byte may just give another valid value, so both outcomes are accepted. What must
      // hold is that the result agrees with the reader's failure flag.
      EXPECT_EQ(ok, !in.Failed()) << at;
      EXPECT_LE(in.Position(), in.Size()) << at;
      // Allows at most one entry per four bytes of data, so a damaged count can't make the list
      // larger than the part could hold.
      EXPECT_LE(s.party.rememberedPartyGraphics.size(), bad.size() / 4) << at;
    }
  }

  // A list count the data cannot hold fails before anything is made.
  HandBytes huge;
  huge.b = SystemPart(99);
  // Continues the format 99 part with the start of what format 100 adds: the two transition
  // numbers, the wait byte and then a count of 100,000,000 names with no data behind it.
  huge.I32(0).I32(0).U8(0).I32(100'000'000);
  SystemState s;
  SaveReader in(huge.b);
  // Makes the reader go on into the items added by format 100; as format 99 it would stop before
  // the count.
  in.SetFormatVersion(100);
  EXPECT_FALSE(ReadSystemStateSave(s, in));
  // Still empty, so the count was checked against the remaining data before the list was resized.
  EXPECT_TRUE(s.party.rememberedPartyGraphics.empty());
}

}  // namespace
}  // namespace narv
