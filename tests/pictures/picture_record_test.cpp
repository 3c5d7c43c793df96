/*
 * Checks a picture record's defaults, what a reset keeps, and its form in a save. RecordBytes lays
 * out a record by hand, ReadPictureSave turns it into a PictureRecord, SavedFields flattens that
 * for comparison and Written turns it back into bytes. The values are mostly distinct, so two
 * swapped fields show up as a difference. The last two tests also depend on the global image
 * cache, which reading a record can change. A new saved field has to be added to both helpers, in
 * the same place as in the save.
 */
#include "pictures/picture_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pictures/picture_images.h"
#include "pictures/picture_list.h"
#include "pictures/picture_save.h"
#include "pictures_fixture.h"
#include "state/game_state.h"
#include "support/hand_bytes.h"

namespace narv::test {
namespace {

// One picture's save record as the table lays it out for a format version,
// with the values chosen below (each group of fields its own range).
std::vector<uint8_t> RecordBytes(int version, const std::string& text, uint8_t isText = 0) {
  // The record has no field tags, so the order of these calls is the layout itself, and a field in
  // the wrong place shifts all that follow it.
  HandBytes r;
  // The fields before the text take 4 + 1 + 1 + 2 + 1 + 1 = 10 bytes, so the text's length stands
  // at offset 10 and its first byte at 12. Later tests index the bytes by these offsets.
  r.I32(12).U8(0).U8(0).I16(4).U8(isText).U8(0).Text16(text);
  r.I32s({10, -3, 2, 1});                  // X, Y, SplitX, SplitY
  r.I32s({2, 200, 3, 5, 9});               // Pattern, Opacity, Blend, MoveFramesLeft, MoveFrames
  r.I32s({150, 50, 900});                  // ZoomX, ZoomY, Angle
  r.I32s({1, 2, 3, 4, 5, 6});              // the colour targets and starts
  if (version >= 105) {
    for (int32_t v = 101; v <= 118; ++v) r.I32(v);  // tone, shift, zoom about a point
  }
  if (version >= 107) r.U8(1);  // ScrollsWithMap
  if (version >= 114) {
    r.U8(1).U8(1);                          // WindowTiledEdges, FreeCorners
    r.I32s({11, 12, 13, 14, 21, 22, 23, 24});  // CornerX, CornerY
  }
  if (version >= 115) r.I32s({201, 202, 203, 204});  // blink
  if (version >= 116) r.I32s({205, 206, 207, 208, 209});  // swell
  if (version >= 117) r.I32s({210, 211, 212, 213, 214, 215});  // animation
  // Version 115 is tested a second time because these six values stand behind the swell and
  // animation blocks of 116 and 117. Joined with the blink block above, they would be out of place
  // from 116 on.
  if (version >= 115) r.I32s({301, 302, 303, 304, 305, 306});  // show and move locations
  if (version >= 118) r.I32s({2, 7, 0});  // FigureKind, FigureParam, FigureFilled
  if (version >= 129) {
    for (int32_t v = 401; v <= 421; ++v) r.I32(v);  // pivot, scale, turn, sampling, fade
  }
  if (version >= 135) r.I32s({501, 502, 503, 504, 505});  // movie
  if (version >= 137) {
    // First the number of entries, then for each entry its number of values and the values: 4 + 4
    // + 12 = 20 bytes here.
    r.I32(1).I32(3).I32s({21, 5, -7});  // one filter entry of three values
    // The cut-out goes by axis: on, x 2, width 8, y 3, height 9. The live read below relies on the
    // 8 and the 9 as its cell size.
    r.I32s({1, 0, 1, 2, 8, 3, 9});      // MaskMode, CaptureKind, the cut-out
  }
  return r.b;
}

// The saved fields of a record in the order of the table, doubles as the
// whole numbers the save holds.
std::vector<int64_t> SavedFields(const PictureRecord& p) {
  // All values are widened to one type so that a single vector comparison covers the record.
  // Casting the doubles drops their fraction, as the save does.
  std::vector<int64_t> f = {p.Number, p.EraseAfterMove, p.Erased, p.Anchor, p.IsText, p.IsWindow,
                            static_cast<int64_t>(p.X), static_cast<int64_t>(p.Y), p.SplitX, p.SplitY,
                            p.Pattern, p.Opacity, p.Blend, p.MoveFramesLeft, p.MoveFrames,
                            static_cast<int64_t>(p.ZoomX), static_cast<int64_t>(p.ZoomY), p.Angle,
                            p.ColorR, p.ColorG, p.ColorB, p.ColorRStart, p.ColorGStart, p.ColorBStart,
                            p.ToneColor, p.ToneColorStart, p.ToneLeft, p.ToneFrames, p.ShiftX, p.ShiftY,
                            p.ShiftXStart, p.ShiftYStart, p.ShiftLeft, p.ShiftFrames, p.FocusX, p.FocusXStart,
                            p.FocusY, p.FocusYStart, p.FocusLeft, p.FocusFrames, p.FocusZoom, p.FocusZoomStart,
                            p.ScrollsWithMap, p.WindowTiledEdges, p.FreeCorners};
  for (double v : p.CornerX) f.push_back(static_cast<int64_t>(v));
  for (double v : p.CornerY) f.push_back(static_cast<int64_t>(v));
  for (int64_t v : {p.BlinkColor, p.BlinkPeriod, p.BlinkCounter, p.BlinkMode, p.SwellZoomX, p.SwellZoomY,
                    p.SwellCounter, p.SwellPeriod, p.SwellPause, p.AnimFirst, p.AnimLast, p.AnimCounter,
                    p.AnimInterval, p.AnimMode, p.AnimPattern, p.ShownMapEventId, p.ShownCommonEventId, p.ShownLine,
                    p.MovedMapEventId, p.MovedCommonEventId, p.MovedLine, p.FigureKind, p.FigureParam,
                    p.FigureFilled, p.PivotX, p.PivotXStart, p.PivotY, p.PivotYStart, p.PivotFrames, p.PivotLeft,
                    p.ScaleX, p.ScaleXStart, p.ScaleY, p.ScaleYStart, p.ScaleFrames, p.ScaleLeft, p.TurnAngle,
                    p.TurnAngleStart, p.TurnFrames, p.TurnLeft, p.SamplingOption, p.FadeOffset, p.FadeOffsetStart,
                    p.FadeFrames, p.FadeLeft, p.MovieTimeMs, p.MovieState, p.MovieLoop, p.MovieVolume,
                    p.MovieSpeed}) {
    f.push_back(v);
  }
  // The counts go in along with the values; without them two filters of one value each could look
  // like one filter of two.
  f.push_back(static_cast<int64_t>(p.Filters.size()));
  for (const auto& e : p.Filters) {
    f.push_back(static_cast<int64_t>(e.size()));
    f.insert(f.end(), e.begin(), e.end());
  }
  for (int64_t v : {p.MaskMode, p.CaptureKind, p.CutOut, p.CutX, p.CutWidth, p.CutY, p.CutHeight}) f.push_back(v);
  return f;
}

std::vector<uint8_t> Written(const PictureRecord& p) {
  SaveWriter out;
  // EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a value. After a
  // failed write the caller goes on with whatever bytes there are.
  EXPECT_TRUE(WritePictureSave(p, out));
  return out.TakeBytes();
}

using PictureRecordTest = PicturesTest;

TEST(PictureRecord, AResetKeepsWhatTheRecordHoldsOverShows) {
  PictureRecord p;
  EXPECT_EQ(p.Number, -1);
  EXPECT_EQ(p.NoImage, 1);
  // 100 * 65536 + 100 * 256 + 100 = 6,579,300.
  EXPECT_EQ(p.ToneColor, 6'579'300) << "tone 100, 100, 100";
  // The fields expected to be reset get values other than their defaults, so one that Reset forgot
  // would be noticed.
  p.Number = 7;
  p.Name = "a.png";
  p.HeldImageName = "a.png";
  p.Text.SourceText = "text";
  p.Patterns = {3, 4};
  p.SharedPatterns = {5};
  p.Filters = {{0, 10}};
  p.CornerXStart = {1, 2, 3, 4};
  p.MovieVolume = 30;
  p.MovieSpeed = 50;
  p.DrawnCornerY = {5, 6, 7, 8};
  p.X = 9;
  p.ZoomY = 3;
  p.Opacity = 200;
  p.FocusZoom = 50;
  p.ScaleY = 7;
  p.Erased = 1;
  p.NoImage = 0;
  p.PrivateImage = 8;
  p.DrawnLeft = 1;
  p.DrawnOpacity = 9;
  p.FigureKind = 2;
  p.DelayedCommands = {{1, PictureErase{0, 0}, ""}};
  p.Reset();

  // These survive Reset. Code that reuses a record has to set them itself when it wants them
  // fresh, above all the filters and the corner starts.
  EXPECT_EQ(p.Number, 7);
  EXPECT_EQ(p.Name, "a.png");
  EXPECT_EQ(p.HeldImageName, "a.png");
  EXPECT_EQ(p.Text.SourceText, "text");
  EXPECT_EQ(p.Patterns, (std::vector<int32_t>{3, 4}));
  EXPECT_EQ(p.SharedPatterns, std::vector<int32_t>{5});
  EXPECT_EQ(p.Filters.size(), 1u);
  EXPECT_EQ(p.CornerXStart[3], 4);
  EXPECT_EQ(p.MovieVolume, 30);
  EXPECT_EQ(p.MovieSpeed, 50);
  EXPECT_EQ(p.DrawnCornerY[0], 5);

  // The defaults are not all zero: zooms and scales go back to 100, while PrivateImage, FigureKind
  // and DrawnOpacity go back to -1.
  EXPECT_EQ(p.X, 0);
  EXPECT_EQ(p.ZoomY, 100.0);
  EXPECT_EQ(p.Opacity, 0);
  EXPECT_EQ(p.FocusZoom, 100);
  EXPECT_EQ(p.ScaleY, 100);
  EXPECT_EQ(p.Erased, 0);
  EXPECT_EQ(p.NoImage, 1);
  EXPECT_EQ(p.PrivateImage, -1);
  EXPECT_EQ(p.DrawnLeft, -100.0);
  EXPECT_EQ(p.DrawnOpacity, -1);
  EXPECT_EQ(p.FigureKind, -1);
  EXPECT_TRUE(p.DelayedCommands.empty());
}

TEST(PictureRecord, AFormat140RecordReadsBackFieldForFieldAndWritesTheSameBytes) {
  const std::vector<uint8_t> bytes = RecordBytes(140, "pic/a.png");
  // The text counts with its zero, so L is 10 for the nine characters of the name, and the whole
  // record is 423 + 10 + 16 = 449 bytes.
  ASSERT_EQ(bytes.size(), 423u + 10 + 4 + 12) << "423 + L bytes, plus 4 + 4n for the filter";
  SaveReader in(bytes);
  PictureRecord p;
  ASSERT_TRUE(ReadPictureSave(p, in, false));
  EXPECT_FALSE(in.Failed());
  // The read has to end exactly at the last byte; bytes left over would be taken for the start of
  // whatever follows in a save.
  EXPECT_EQ(in.Position(), in.Size());

  // Same order as SavedFields, starting with number 12 and anchor 4. The runs of numbers match the
  // ranges in RecordBytes.
  std::vector<int64_t> expected = {12, 0, 0, 4, 0, 0, 10, -3, 2, 1, 2, 200, 3, 5, 9, 150, 50, 900, 1, 2, 3, 4, 5, 6};
  for (int v = 101; v <= 118; ++v) expected.push_back(v);
  for (int v : {1, 1, 1, 11, 12, 13, 14, 21, 22, 23, 24}) expected.push_back(v);
  for (int v = 201; v <= 215; ++v) expected.push_back(v);
  for (int v = 301; v <= 306; ++v) expected.push_back(v);
  for (int v : {2, 7, 0}) expected.push_back(v);
  for (int v = 401; v <= 421; ++v) expected.push_back(v);
  for (int v = 501; v <= 505; ++v) expected.push_back(v);
  for (int v : {1, 3, 21, 5, -7, 1, 0, 1, 2, 8, 3, 9}) expected.push_back(v);
  EXPECT_EQ(SavedFields(p), expected);
  EXPECT_EQ(p.Name, "pic/a.png");
  EXPECT_EQ(p.MovieRestorePending, 1) << "a movie resumes at the first update";
  // The anchor's start value is not in the save either, but the reader takes it from the saved
  // anchor instead of leaving the default.
  EXPECT_EQ(p.AnchorStart, 4);
  EXPECT_EQ(p.CellWidth, 0) << "the cut-out limits the cell size to the smaller";
  EXPECT_EQ(p.XStart, 0) << "start values are not saved";
  EXPECT_EQ(p.ZoomXStart, 100.0);
  EXPECT_EQ(p.OpacityStart, 0);
  EXPECT_EQ(p.Erased, 0);

  EXPECT_EQ(Written(p), bytes);
  // A measuring writer goes through the same write and advances its position without keeping
  // bytes, so its position is the size a real write would have.
  SaveWriter measure(SaveWriter::Mode::kMeasure);
  WritePictureSave(p, measure);
  EXPECT_EQ(measure.Position(), static_cast<int>(bytes.size()));
  EXPECT_TRUE(measure.Bytes().empty());
}

TEST(PictureRecord, PlacesAreStoredTruncatedAndTextsWithTheirZero) {
  PictureRecord p;
  p.Name = "x";
  p.X = 10.9;
  p.Y = -2.7;
  // Negative fractions tell truncation from rounding down: -2.7 becomes -2 and not -3, and -0.5
  // becomes 0.
  p.ZoomX = -0.5;
  std::vector<uint8_t> b = Written(p);
  const auto i32At = [&](size_t at) {
    // Low byte first. The top byte is made unsigned before the shift, because a value of 0x80 or
    // more shifted by 24 does not fit a signed int; the -2 read below has 0xFF there.
    return static_cast<int32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24);
  };
  // 423 + 2 for the x and its zero. With L = 2, X stands at 12 + 2 = 14 and ZoomX at 48 + 2 = 50.
  ASSERT_EQ(b.size(), 425u);
  EXPECT_EQ(b[10], 2);
  EXPECT_EQ(b[11], 0);
  EXPECT_EQ(b[12], 'x');
  EXPECT_EQ(b[13], 0);
  EXPECT_EQ(i32At(14), 10);
  EXPECT_EQ(i32At(18), -2);
  EXPECT_EQ(i32At(50), 0) << "ZoomX at 48 + L";
  EXPECT_EQ(i32At(54), 100);

  PictureRecord text;
  text.IsText = 1;
  // A string picture saves its source text in the place of the name, so this name must leave no
  // trace in the bytes.
  text.Name = "ignored";
  text.Text.SourceText = "";
  b = Written(text);
  EXPECT_EQ(b[10], 1);
  EXPECT_EQ(b[11], 0);
  EXPECT_EQ(b[12], 0) << "an empty text is its zero alone";
  EXPECT_EQ(b.size(), 424u);

  SaveReader in(b);
  PictureRecord back;
  ASSERT_TRUE(ReadPictureSave(back, in, false));
  EXPECT_TRUE(back.Name.empty());
  EXPECT_EQ(back.Erased, 0) << "a string picture with no text is kept";

  // A name longer than the 16-bit length can say is cut, at a character.
  PictureRecord longName;
  // The length is a signed 16-bit number that includes the zero, so at most 32,766 bytes of text
  // fit. After 32,765 letters only one byte is free for a character of three; it is dropped whole,
  // and the length becomes 32,765 + 1 = 32,766.
  longName.Name = std::string(32'765, 'a') + "\xE3\x81\x82";
  b = Written(longName);
  EXPECT_EQ(b[10] | b[11] << 8, 32'766);
  SaveReader again(b);
  PictureRecord cut;
  ASSERT_TRUE(ReadPictureSave(cut, again, false));
  EXPECT_EQ(cut.Name, std::string(32'765, 'a'));
}

TEST(PictureRecord, OlderFormatsLeaveTheFieldsTheyLackAtTheirDefaults) {
  struct Case {
    int version;
    size_t size;  // without the text
  };
  // The sizes follow from the blocks: 105 adds 18 * 4 = 72 bytes to 84, 107 adds one, 114 adds 2 +
  // 32, 115 adds 16 + 24. Versions 106, 113 and 136 stand just before a change and prove that
  // nothing new is read too early. The 16 at 137 is the filter entry.
  for (const Case c : {Case{104, 84}, Case{106, 156}, Case{113, 157}, Case{114, 191}, Case{115, 231},
                       Case{117, 275}, Case{118, 287}, Case{129, 371}, Case{135, 391}, Case{136, 391},
                       Case{137, 423 + 16}}) {
    SCOPED_TRACE(c.version);
    const std::vector<uint8_t> bytes = RecordBytes(c.version, "a.png");
    // The 6 is a.png with its zero.
    ASSERT_EQ(bytes.size(), c.size + 6);
    SaveReader in(bytes);
    // The record does not carry its own version, so the reader has to be told before the read;
    // otherwise it would expect fields these bytes lack.
    in.SetFormatVersion(static_cast<int16_t>(c.version));
    PictureRecord p;
    ASSERT_TRUE(ReadPictureSave(p, in, false));
    EXPECT_EQ(in.Position(), in.Size());
    EXPECT_EQ(p.ToneColor, c.version >= 105 ? 101 : 6'579'300);
    EXPECT_EQ(p.FocusZoom, c.version >= 105 ? 117 : 100);
    EXPECT_EQ(p.ScrollsWithMap, c.version >= 107 ? 1 : 0);
    EXPECT_EQ(p.FreeCorners, c.version >= 114 ? 1 : 0);
    EXPECT_EQ(p.SwellZoomX, c.version >= 116 ? 205 : 0);
    EXPECT_EQ(p.AnimFirst, c.version >= 117 ? 210 : 0);
    EXPECT_EQ(p.ShownMapEventId, c.version >= 115 ? 301 : -1);
    EXPECT_EQ(p.FigureKind, c.version >= 118 ? 2 : -1);
    EXPECT_EQ(p.ScaleX, c.version >= 129 ? 407 : 100);
    EXPECT_EQ(p.MovieSpeed, c.version >= 135 ? 505 : 100);
    EXPECT_EQ(p.MovieRestorePending, c.version >= 135 ? 1 : 0);
    EXPECT_EQ(p.Filters.size(), c.version >= 137 ? 1u : 0u);
    EXPECT_EQ(p.MaskMode, c.version >= 137 ? 1 : 0);
    EXPECT_EQ(p.CutOut, c.version >= 137 ? 1 : 0);
    // The anchor 4 is in the bytes of each version here, but it is copied to AnchorStart only from
    // 137 on.
    EXPECT_EQ(p.AnchorStart, c.version >= 137 ? 4 : 0);
  }
}

TEST(PictureRecord, TextsOlderThan125TakeTheCurrentEscapes) {
  const std::string legacy = {'a', 1, 2, 14, 15, 16, 1, 'b'};
  // The only difference is a 6 put between the first 1 and the 2. The second 1, followed by a
  // letter, and the bytes 14 to 16 stay as they are.
  const std::string current = {'a', 1, 6, 2, 14, 15, 16, 1, 'b'};
  for (const int version : {124, 125}) {
    SCOPED_TRACE(version);
    // The same bytes are read once as a name and once as a text, so IsText alone decides whether
    // they are converted.
    for (const uint8_t isText : {0, 1}) {
      const std::vector<uint8_t> bytes = RecordBytes(version, legacy, isText);
      SaveReader in(bytes);
      in.SetFormatVersion(static_cast<int16_t>(version));
      PictureRecord p;
      ASSERT_TRUE(ReadPictureSave(p, in, false));
      if (isText) {
        EXPECT_EQ(p.Text.SourceText, version == 124 ? current : legacy);
        EXPECT_TRUE(p.Name.empty());
      } else {
        EXPECT_EQ(p.Name, legacy) << "a name is no text and keeps its bytes";
      }
    }
  }
}

TEST(PictureRecord, ARecordCutShortFailsWhereverItEnds) {
  const std::vector<uint8_t> bytes = RecordBytes(140, "pic/a.png");
  // Each length from nothing to one byte short is tried, so a read that forgets to check for the
  // end fails here at the field concerned. The full length is left out because it succeeds.
  for (size_t keep = 0; keep < bytes.size(); ++keep) {
    SaveReader in(bytes.data(), keep);
    PictureRecord p;
    EXPECT_FALSE(ReadPictureSave(p, in, false)) << keep;
    EXPECT_TRUE(in.Failed()) << keep;
    EXPECT_LE(in.Position(), in.Size());
  }
  // A filter count the rest cannot hold fails too, without making room for it.
  std::vector<uint8_t> huge = bytes;
  // With L = 10 the number of entries stands at 401 and the value count of the one entry, a 3, at
  // 405. The four bytes turn that 3 into 0x7FFFFFFF, or 2,147,483,647 values, while only 40 bytes
  // follow.
  const size_t filterCount = 395 + 10;
  huge[filterCount] = 0xFF;
  huge[filterCount + 1] = 0xFF;
  huge[filterCount + 2] = 0xFF;
  huge[filterCount + 3] = 0x7F;
  SaveReader in(huge);
  PictureRecord p;
  EXPECT_FALSE(ReadPictureSave(p, in, false));
  EXPECT_TRUE(in.Failed());
}

TEST_F(PictureRecordTest, CapturesAndEmptyNamesComeBackErased) {
  struct Case {
    const char* what;
    // CaptureKind separates the two map captures, which have the same name: 1 comes back erased,
    // -1 does not.
    std::string name;
    int32_t captureKind;
    bool erased;
  };
  const Case cases[] = {
      {"the screen capture", "<SCREENSHOT>", 2, true},
      {"a map capture from a copy", "<MAP_SCREENSHOT>", 1, true},
      {"the map capture as a show leaves it", "<MAP_SCREENSHOT>", -1, false},
      {"no name", "", 0, true},
      {"a file", "a.png", 0, false},
  };
  for (const Case& c : cases) {
    PictureRecord p;
    p.Number = 3;
    p.Name = c.name;
    p.CaptureKind = c.captureKind;
    // Erased is still 0 in what is written, so an erased result comes from the reader's own
    // decision and not from the save.
    const std::vector<uint8_t> bytes = Written(p);
    SaveReader in(bytes);
    PictureRecord back;
    ASSERT_TRUE(ReadPictureSave(back, in, false)) << c.what;
    EXPECT_EQ(back.Erased != 0, c.erased) << c.what;
    if (c.erased) {
      EXPECT_EQ(back.NoImage, 1);
      EXPECT_EQ(back.Image, 0);
    }
  }
  EXPECT_EQ(g_PictureImageCache.PendingRelease.count("<SCREENSHOT>"), 1u) << "handed to the release bookkeeping";
  // The cache remembers the picture number that last used the name, here the 3 set above.
  EXPECT_EQ(g_PictureImageCache.LastUser["<SCREENSHOT>"], 3);
}

TEST_F(PictureRecordTest, ALiveReadLoadsTheImageBeforeTheRestOfTheRecord) {
  WriteCells("a.png", 40, 20, 20, 20, {0xFF0000, 0x00FF00});
  WriteCells("frame.png", 30, 30, 10, 10, {0x0000FF});

  // A file cut into two cells.
  std::vector<uint8_t> bytes = RecordBytes(140, "a.png");
  {
    SaveReader in(bytes);
    PictureRecord p;
    ASSERT_TRUE(ReadPictureSave(p, in, true));
    EXPECT_GT(p.Image, 0);
    EXPECT_EQ(p.NoImage, 0);
    // The record's split of 2 x 1 gives two patterns of 40 / 2 = 20 by 20 pixels. The cut-out of 8
    // x 9 is smaller and so sets the cell size. This needs the image's size, which is why the
    // image has to be loaded before the cut-out is applied.
    EXPECT_EQ(p.Patterns.size(), 2u);
    EXPECT_EQ(p.PreviousCellWidth, 8) << "the image's width over the split, then the cut-out's width";
    EXPECT_EQ(p.CellWidth, 8);
    EXPECT_EQ(p.CellHeight, 9);
    EXPECT_EQ(p.ImageWidth, 40);
    EXPECT_EQ(p.SplitX, 2);
  }
  // A window picture: its image in 3 x 3 cells, its size kept.
  PictureRecord window;
  window.Name = "frame.png";
  window.IsWindow = 1;
  // For a window these are its width and height. The reader must not cut the image by them: the 30
  // x 30 file gives nine cells of 30 / 3 = 10, and 120 x 60 stays as saved.
  window.SplitX = 120;
  window.SplitY = 60;
  bytes = Written(window);
  {
    SaveReader in(bytes);
    PictureRecord p;
    ASSERT_TRUE(ReadPictureSave(p, in, true));
    EXPECT_EQ(p.Patterns.size(), 9u);
    EXPECT_EQ(p.CellWidth, 10);
    EXPECT_EQ(p.SplitX, 120);
    EXPECT_EQ(p.SplitY, 60);
    EXPECT_EQ(p.NoImage, 0);
  }
  // A figure loads nothing and has its image all the same.
  window.Name = "<SQUARE>";
  bytes = Written(window);
  {
    SaveReader in(bytes);
    PictureRecord p;
    ASSERT_TRUE(ReadPictureSave(p, in, true));
    // Image 0 with NoImage 0 is a valid state, so NoImage and not Image tells whether there is
    // something to show. The missing file below has 0 and 1.
    EXPECT_EQ(p.Image, 0);
    EXPECT_EQ(p.NoImage, 0);
    EXPECT_EQ(g_PictureImageCache.Names.size(), 2u) << "a.png and frame.png";
  }
  // A missing file: reported, kept without an image.
  PictureRecord missing;
  missing.Name = "none.png";
  bytes = Written(missing);
  {
    SaveReader in(bytes);
    PictureRecord p;
    // A missing file does not fail the read, so the rest of a save can still be loaded. Unlike an
    // empty name, it does not erase the picture either.
    ASSERT_TRUE(ReadPictureSave(p, in, true));
    EXPECT_EQ(p.Image, 0);
    EXPECT_EQ(p.NoImage, 1);
    EXPECT_EQ(p.Erased, 0);
    EXPECT_EQ(reports_.size(), 1u);
  }
  // A string picture is measured at the typing speed of string pictures.
  PictureRecord text;
  text.IsText = 1;
  text.Text.SourceText = "Hi";
  bytes = Written(text);
  {
    // Set before the read, since the reader takes the speed from this global while it measures the
    // text; the record's bytes do not hold it.
    g_SystemState.message.PictureTextSpeed = 90;
    SaveReader in(bytes);
    PictureRecord p;
    ASSERT_TRUE(ReadPictureSave(p, in, true));
    EXPECT_EQ(p.NoImage, 0);
    EXPECT_EQ(p.Text.TypingSpeed, 90);
    EXPECT_GT(p.CellWidth, 0);
    EXPECT_EQ(p.PreviousCellWidth, p.CellWidth);
    EXPECT_GT(p.CellHeight, 0);
  }
  // Still the one report of the missing file: reading the string picture added none.
  EXPECT_EQ(reports_.size(), 1u);
}

}  // namespace
}  // namespace narv::test
