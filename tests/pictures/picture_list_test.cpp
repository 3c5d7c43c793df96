/*
 * Checks the global picture list, whose records stay sorted by number and are found through a
 * small table of pivots. Tests fill the list directly with Place or through ShowPictures with
 * Show, run an operation and compare the order of numbers that results. Erasing marks a record but
 * leaves it in the list; the next UpdatePictures takes it out unless commands are still queued on
 * it. The list, the image cache and the running event ids are globals, so tests clear or refill
 * the list between steps.
 */
#include "pictures/picture_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/message_catalogue.h"
#include "interpreter/event_location.h"
#include "map/map_state.h"
#include "pictures/picture_images.h"
#include "pictures_fixture.h"

namespace narv::test {
namespace {

using PictureListTest = PicturesTest;

std::vector<int32_t> Numbers() {
  std::vector<int32_t> n;
  for (const PictureRecord& r : g_PictureList.Records) n.push_back(r.Number);
  return n;
}

// Records with these numbers, in this order, each showing "<n>.png".
void Place(std::initializer_list<int32_t> numbers) {
  g_PictureList.Records.clear();
  for (int32_t n : numbers) {
    PictureRecord r;
    r.Number = n;
    r.Name = std::to_string(n) + ".png";
    g_PictureList.Records.push_back(std::move(r));
  }
  // Pushing into Records does not touch IndexCount or the pivots, which still describe the former
  // list here.
  g_PictureList.RebuildIndex();
}

// Shows the range with an empty name (first form).
void Show(int32_t first, int32_t last) {
  ShowPictures(first, last, {1, 1, 0, 0, 1, 255, 0, 0, 100, 100, 0, 0, 0x646464, 0, 0, 0, ""});
}

TEST_F(PictureListTest, FindingANumberGivesTheFirstRecordAtOrAboveIt) {
  EXPECT_EQ(FindPictureIndex(5), 0) << "an empty list";
  std::vector<int32_t> many;
  for (int32_t n = 0; n < 200; ++n) many.push_back(n * 3);
  g_PictureList.Records.clear();
  for (int32_t n : many) {
    PictureRecord r;
    r.Number = n;
    g_PictureList.Records.push_back(std::move(r));
  }
  g_PictureList.RebuildIndex();
  EXPECT_EQ(g_PictureList.IndexCount, 200);
  // Pivot i samples the record at 200 x (i + 1) / 32, rounded down: 6.25 gives record 6 with
  // number 18, and 193.75 gives record 193 with number 579.
  EXPECT_EQ(g_PictureList.Pivots[0], 6 * 3) << "the record at 200 x 1 / 32";
  EXPECT_EQ(g_PictureList.Pivots[30], 193 * 3);
  struct Case {
    int32_t number;
    int position;
  };
  // An absent number gives the place where it would be inserted: 301 falls between 300 and 303, so
  // 101. Past 597 the result is 200, the size of the list, so a caller must check the bound before
  // using the record.
  for (const Case c : {Case{-5, 0}, Case{0, 0}, Case{1, 1}, Case{300, 100}, Case{301, 101}, Case{597, 199},
                       Case{598, 200}, Case{2'000'000'000, 200}}) {
    EXPECT_EQ(FindPictureIndex(c.number), c.position) << c.number;
  }
  // Records inserted after the index was built still are found.
  PictureRecord extra;
  extra.Number = 1;
  // The index still counts 200 records while the list now has 201. Number 1 lands between 0 and 3
  // and pushes the later records up by one, so 597 goes from position 199 to 200.
  g_PictureList.Records.insert(g_PictureList.Records.begin() + 1, extra);
  EXPECT_EQ(FindPictureIndex(1), 1);
  EXPECT_EQ(FindPictureIndex(597), 200);
  EXPECT_EQ(FindPictureIndex(598), 201);
}

TEST_F(PictureListTest, ShowingARangeMakesOrReusesRecordsInNumberOrder) {
  Show(5, 7);
  EXPECT_EQ(Numbers(), (std::vector<int32_t>{5, 6, 7}));

  Place({1, 4, 9});
  g_PictureList.Records[1].MovedLine = 77;  // marks the record that is reused
  g_MapState.currentMapId = 8;
  g_RunningMapEventId = 2;
  g_RunningCommonEventId = -1;
  g_RunningLine = 14;
  Show(3, 4);
  EXPECT_EQ(Numbers(), (std::vector<int32_t>{1, 3, 4, 9}));
  // Taken after the show, since inserting 3 may reallocate Records and has moved 4 from position 1
  // to 2.
  const PictureRecord& four = g_PictureList.Records[2];
  EXPECT_EQ(four.MovedLine, 77) << "the record of 4 is the one that was there";
  for (const PictureRecord* r : {static_cast<const PictureRecord*>(&g_PictureList.Records[1]), &four}) {
    EXPECT_EQ(r->ShownMapId, 8);
    EXPECT_EQ(r->ShownMapEventId, 2);
    EXPECT_EQ(r->ShownCommonEventId, -1);
    EXPECT_EQ(r->ShownLine, 14);
  }
  EXPECT_EQ(g_PictureList.Records[0].ShownLine, -1) << "outside the range";
  EXPECT_EQ(g_PictureList.IndexCount, 4) << "the index is built again";

  // Numbers far apart cost one record each.
  Show(1'000'000, 1'000'000);
  Show(-2'000'000, -2'000'000);
  EXPECT_EQ(Numbers(), (std::vector<int32_t>{-2'000'000, 1, 3, 4, 9, 1'000'000}));
  EXPECT_TRUE(reports_.empty());
}

// The edge lies between a difference of 9,999 from first to last, which passes without a report,
// and one of 10,000. The report does not stop the show: the 10,001 records are still made.
TEST_F(PictureListTest, ARangeOf10000NumbersOrMoreIsReportedOnceAndShown) {
  Show(0, 9'999);
  EXPECT_TRUE(reports_.empty());
  EXPECT_EQ(g_PictureList.Records.size(), 10'000u);
  g_PictureList.Clear(false);
  Show(0, 10'000);
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0].message,
            LocalizeMessage("[ピクチャ表示] 10000枚以上のピクチャを同時表示しようとしています！　クラッシュの危険性があります！"));
  EXPECT_EQ(reports_[0].location, "0 - 10000");
  EXPECT_EQ(g_PictureList.Records.size(), 10'001u);
  EXPECT_EQ(g_PictureList.Records.back().Number, 10'000);
}

TEST_F(PictureListTest, TheMaskCodesMarkTheRangeOnly) {
  Place({5, 10, 15, 20, 25});
  ApplyPictureEffect(10, 20, {1001, 0, 0, 0, 0});
  std::vector<int32_t> masked;
  for (const PictureRecord& r : g_PictureList.Records) masked.push_back(r.MaskMode);
  EXPECT_EQ(masked, (std::vector<int32_t>{0, 1, 1, 1, 0}));
  // Neither 12 nor 30 has a record, so the walk starts at 15, the first number at or above 12, and
  // ends with the list. 10 lies before the range and keeps its mask.
  ApplyPictureEffect(12, 30, {1002, 0, 0, 0, 0});
  masked.clear();
  for (const PictureRecord& r : g_PictureList.Records) masked.push_back(r.MaskMode);
  EXPECT_EQ(masked, (std::vector<int32_t>{0, 1, 0, 0, 0}));
  ApplyPictureEffect(10, 20, {3, 1, 1, 1, 10});
  EXPECT_EQ(g_PictureList.LastFound, 1) << "an effect walks from the first number of the range";
}

TEST_F(PictureListTest, CopyingAndMovingAPictureOntoARange) {
  // Move 5 onto 7..8: 5 is erased at once and stays until the update.
  Place({5});
  g_PictureList.Records[0].Opacity = 90;
  g_RunningLine = 3;
  // Code 16 moves and code 15 copies; the value after the code is the source's number, and the
  // range gives the target numbers.
  ApplyPictureEffect(7, 8, {16, 5, 0, 0, 0});
  EXPECT_EQ(Numbers(), (std::vector<int32_t>{5, 7, 8}));
  EXPECT_EQ(g_PictureList.Records[0].Erased, 1);
  for (size_t i : {1, 2}) {
    EXPECT_EQ(g_PictureList.Records[i].Erased, 0) << "the copies carry 5's state from before the erase";
    EXPECT_EQ(g_PictureList.Records[i].Opacity, 90);
    EXPECT_EQ(g_PictureList.Records[i].Name, "5.png");
    EXPECT_EQ(g_PictureList.Records[i].ShownLine, 3);
  }
  UpdatePictures();
  EXPECT_EQ(Numbers(), (std::vector<int32_t>{7, 8}));

  // Copy onto the source's own number alone: nothing happens.
  Place({5});
  ApplyPictureEffect(5, 5, {15, 5, 0, 0, 0});
  EXPECT_EQ(Numbers(), std::vector<int32_t>{5});
  EXPECT_EQ(g_PictureList.Records[0].Erased, 0);

  // Onto 5..6: the old 5 is erased behind a copy numbered 5, then 6.
  ApplyPictureEffect(5, 6, {15, 5, 0, 0, 0});
  // The copy goes in ahead of the old record of the same number. A lookup gives the first record
  // at or above a number, so it reaches the live copy and not the erased one.
  EXPECT_EQ(Numbers(), (std::vector<int32_t>{5, 5, 6}));
  EXPECT_EQ(g_PictureList.Records[0].Erased, 0);
  EXPECT_EQ(g_PictureList.Records[1].Erased, 1);
  EXPECT_EQ(GetPictureText(5), "5.png") << "the copy is the one found";
  UpdatePictures();
  EXPECT_EQ(Numbers(), (std::vector<int32_t>{5, 6}));

  // Targets among other pictures, and a source that no picture has.
  Place({1, 3, 4, 9});
  // 2 is new, while 3 and 4 each get a copy of 9 in front of their old record, which is marked
  // erased. The source stays, so four records become seven.
  ApplyPictureEffect(2, 4, {15, 9, 0, 0, 0});
  EXPECT_EQ(Numbers(), (std::vector<int32_t>{1, 2, 3, 3, 4, 4, 9}));
  EXPECT_EQ(g_PictureList.Records[1].Name, "9.png");
  EXPECT_EQ(g_PictureList.Records[2].Name, "9.png");
  EXPECT_EQ(g_PictureList.Records[3].Name, "3.png");
  EXPECT_EQ(g_PictureList.Records[3].Erased, 1);
  ApplyPictureEffect(20, 21, {15, 8, 0, 0, 0});
  EXPECT_EQ(g_PictureList.Records.size(), 7u);
  g_PictureList.Clear(false);
  ApplyPictureEffect(20, 21, {16, 8, 0, 0, 0});
  EXPECT_TRUE(g_PictureList.Records.empty());
}

TEST_F(PictureListTest, TheUpdateDropsErasedPicturesWhoseQueueIsEmpty) {
  Place({1, 2, 3, 4, 5, 6});
  // These are positions, so pictures 1, 2, 4 and 6 are erased: two neighbours at the front and the
  // last one, where removing during a walk could skip a record or run past the end.
  for (size_t i : {0, 1, 3, 5}) g_PictureList.Records[i].Erased = 1;
  g_PictureList.Records[3].DelayedCommands = {{5, PictureErase{0, 0}, ""}};
  UpdatePictures();
  EXPECT_EQ(Numbers(), (std::vector<int32_t>{3, 4, 5})) << "4 waits for its delayed erase";
  EXPECT_EQ(g_PictureList.IndexCount, 3);
  EXPECT_EQ(g_PictureList.Records[1].DelayedCommands[0].delay, 4) << "every record is updated once";
}

TEST_F(PictureListTest, TheListPartHoldsItsCountAndDropsErasedPictures) {
  Place({2, 4, 6});
  g_PictureList.Records[1].Erased = 1;
  SaveWriter out;
  // The erased 4 is written and counted too, which makes the count 3, stored in two bytes with the
  // low one first. Dropping it is left to the reader.
  g_PictureList.WriteSave(out);
  std::vector<uint8_t> bytes = out.TakeBytes();
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes[0], 3);
  EXPECT_EQ(bytes[1], 0);

  for (const bool live : {false, true}) {
    PictureList list;
    SaveReader in(bytes);
    ASSERT_TRUE(list.ReadSave(in, live));
    // The bytes of the erased record must be consumed although the record is dropped, or whatever
    // follows the list would be read from the wrong place.
    EXPECT_EQ(in.Position(), in.Size());
    ASSERT_EQ(list.Records.size(), 2u);
    EXPECT_EQ(list.Records[0].Number, 2);
    EXPECT_EQ(list.Records[1].Number, 6);
    EXPECT_EQ(list.IndexCount, 2);
  }
  EXPECT_EQ(reports_.size(), 2u) << "live, the missing files 2.png and 6.png are reported";

  // Short and negative counts.
  const std::vector<uint8_t> shortCount = {3};
  SaveReader in1(shortCount);
  PictureList list;
  EXPECT_FALSE(list.ReadSave(in1, false));
  EXPECT_TRUE(in1.Failed());
  // Read as a signed 16-bit value this is -1.
  const std::vector<uint8_t> negative = {0xFF, 0xFF};
  SaveReader in2(negative);
  EXPECT_FALSE(list.ReadSave(in2, false));
  EXPECT_TRUE(in2.Failed());
  // Records cut short: those read stay, the reader fails.
  bytes.resize(bytes.size() - 10);
  SaveReader in3(bytes);
  // ReadSave gives true here although the records ran out, so a caller must ask the reader's
  // Failed() as well.
  EXPECT_TRUE(list.ReadSave(in3, false));
  EXPECT_TRUE(in3.Failed());
  EXPECT_EQ(list.Records[0].Number, 2);
}

TEST_F(PictureListTest, AListTooLongForItsCountKeepsTheSaveReadable) {
  // One more than 32,767, the largest count a signed 16-bit value holds.
  g_PictureList.Records.resize(32'768);
  for (size_t i = 0; i < g_PictureList.Records.size(); ++i) {
    g_PictureList.Records[i].Number = static_cast<int32_t>(i);
    g_PictureList.Records[i].Name = "a";
  }
  SaveWriter out;
  g_PictureList.WriteSave(out);
  out.WriteByte(0x6F);  // the part behind it
  const std::vector<uint8_t> bytes = out.TakeBytes();
  PictureList back;
  SaveReader in(bytes);
  ASSERT_TRUE(back.ReadSave(in, false));
  // The last record is left out of the bytes as well as the count. Were it written, the next byte
  // read would come from that record instead of being the marker.
  EXPECT_EQ(back.Records.size(), 32'767u);
  uint8_t marker = 0;
  ASSERT_TRUE(in.ReadByte(&marker));
  EXPECT_EQ(marker, 0x6F);
}

TEST_F(PictureListTest, ClearingEmptiesTheListAndItsIndex) {
  WriteCells("a.png", 8, 8, 8, 8, {0xFF0000});
  Place({1, 2, 3});
  PictureRecord& p = g_PictureList.Records[0];
  ASSERT_TRUE(LoadPictureImage(p, "a.png", 1, 1));
  const int image = p.Image;
  g_PictureImageCache.PendingRelease["a.png"] = 1;
  g_PictureList.Clear(false);
  EXPECT_TRUE(g_PictureList.Records.empty());
  EXPECT_EQ(g_PictureList.IndexCount, 0);
  EXPECT_EQ(g_PictureList.Pivots[0], 0);
  EXPECT_TRUE(ImageAlive(image)) << "a snapshot's list leaves the images";
  // The list is already empty here, so the image has to be released through the image cache and
  // not through the records.
  g_PictureList.Clear(true);
  EXPECT_FALSE(ImageAlive(image));
  EXPECT_TRUE(g_PictureImageCache.Names.empty());
  EXPECT_EQ(g_PictureImageCache.PendingRelease.size(), 1u) << "the release maps stay";
}

}  // namespace
}  // namespace narv::test
