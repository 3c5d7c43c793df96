/*
 * Describes maps as MapFile values, encodes them to bytes with the fixture writer, loads them into
 * a MapData and compares the fields. Load encodes a description, while LoadRaw takes bytes a test
 * has already altered; both end in LoadBytes. Failures are seen through the false result, the
 * emptied record and the platform's count of message boxes. Only the last test reads from disk,
 * through the global g_DatabaseFolder, which it sets back afterwards.
 */
#include "data/map_data.h"

#include <gtest/gtest.h>

#include "catalogue/message_catalogue.h"
#include "data/data_file.h"
#include "data/database.h"
#include "data/report_fake.h"
#include "fixture/common_event_writer.h"
#include "fixture/game_folder_writer.h"
#include "fixture/map_writer.h"
#include "platform/services.h"
#include "platform/testing.h"

namespace narv {
namespace {

using fixture::MapFile;

class MapDataTest : public test::DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    // Set after the base has run, so that this value stands. The caption compared below is English
    // text.
    g_MessageLanguage = 1;
  }
  // The name is only passed along with the bytes; no file called Map.mps is read.
  bool Load(const MapFile& file) { return map_.LoadBytes(fixture::EncodeMap(file), "Map.mps"); }
  // Takes the vector by value, so a caller can pass the same good bytes again and again.
  bool LoadRaw(std::vector<uint8_t> bytes) { return map_.LoadBytes(std::move(bytes), "Map.mps"); }
  // The count runs on over the loads of one test, so a test with several failures compares it with
  // the value before.
  int Boxes() const { return PlatformTest_LastMessageBox().count; }

  // One record serves every load of a test, so each load must replace what the one before left,
  // events included.
  MapData map_;
};

// The pages are default-made. A test then changes just the page and fields it is about.
fixture::MapEventSpec Event(int32_t id, const std::string& name, int pages = 1) {
  fixture::MapEventSpec e;
  e.id = id;
  e.name = name;
  e.pages.resize(static_cast<size_t>(pages));
  return e;
}

TEST_F(MapDataTest, NewMapIsTwentyByFifteenOfEmptyAutotiles) {
  EXPECT_EQ(map_.info.width, 20);
  EXPECT_EQ(map_.info.height, 15);
  EXPECT_EQ(map_.info.name, "No");
  for (const auto& layer : map_.layers) {
    ASSERT_EQ(layer.size(), 20u);
    // Tiles are indexed layer, column, row, so each of the 20 columns holds 15 values.
    for (const auto& column : layer) EXPECT_EQ(column, std::vector<int32_t>(15, kAutotileValueBase));
  }
  EXPECT_TRUE(map_.events.empty());
  ASSERT_EQ(MapEvent().pages.size(), 1u);
  // A default event is not bare: it has one page, and that page already holds one command.
  EXPECT_EQ(EventPage().conditionFlags[0], 0x20);
  EXPECT_EQ(EventPage().commands.size(), 1u);
}

TEST_F(MapDataTest, LayersAreStoredLayerThenColumnThenRow) {
  MapFile f;
  f.name = "Field";
  f.tileSet = 3;
  f.width = 3;
  f.height = 2;
  for (int l = 0; l < 3; ++l) f.Fill(l, 0);
  // Width and height differ and the cells lie off the diagonal, so swapped indices would show.
  // This one is column 2, row 1 of layer 0; the other way round, row 2 would not exist in a map 2
  // high.
  f.layers[0][2][1] = 7;
  f.layers[1][0][1] = 100'005;
  f.layers[2][1][0] = 42;
  ASSERT_TRUE(Load(f));
  EXPECT_EQ(map_.info.name, "Field");
  EXPECT_EQ(map_.info.tileSetIndex, 3);
  ASSERT_EQ(map_.layers[0].size(), 3u);
  ASSERT_EQ(map_.layers[0][0].size(), 2u);
  EXPECT_EQ(map_.layers[0][2][1], 7);
  EXPECT_EQ(map_.layers[1][0][1], 100'005);
  EXPECT_EQ(map_.layers[2][1][0], 42);
  EXPECT_EQ(map_.layers[2][0][0], 0);
  EXPECT_EQ(Boxes(), 0);
}

TEST_F(MapDataTest, NoLayerBlockKeepsEmptyTilesAndReadsTheEventsRightAfter) {
  MapFile f;
  f.width = 4;
  f.height = 4;
  // The event checks below prove that the loader skips the layers: reading tiles anyway would use
  // up the bytes of the event.
  f.noLayers = true;
  f.events.push_back(Event(3, "door"));
  f.events[0].x = 2;
  f.events[0].y = 1;
  ASSERT_TRUE(Load(f));
  for (const auto& layer : map_.layers) {
    for (const auto& column : layer) EXPECT_EQ(column, std::vector<int32_t>(4, kAutotileValueBase));
  }
  ASSERT_EQ(map_.events.size(), 1u);
  EXPECT_EQ(map_.events[0].id, 3);
  EXPECT_EQ(map_.events[0].name, "door");
  EXPECT_EQ(map_.events[0].x, 2);
  EXPECT_EQ(map_.events[0].y, 1);
}

TEST_F(MapDataTest, EventsAreOrderedByIdWithEqualIdsInFileOrder) {
  MapFile f;
  f.noLayers = true;
  // The first element names std::pair, which fixes the type of the bare braces after it. File
  // order 5a, 2b, 9c, 2d must become 2b, 2d, 5a, 9c, so the sort has to be stable.
  for (auto [id, name] : {std::pair{5, "a"}, {2, "b"}, {9, "c"}, {2, "d"}}) f.events.push_back(Event(id, name));
  ASSERT_TRUE(Load(f));
  std::vector<std::string> order;
  for (const MapEvent& e : map_.events) order.push_back(std::to_string(e.id) + e.name);
  EXPECT_EQ(order, (std::vector<std::string>{"2b", "2d", "5a", "9c"}));
  // With equal ids the first in the list is found. An absent id such as 4, which falls between 2
  // and 5, gives -1.
  EXPECT_EQ(map_.FindEventIndex(2), 0);
  EXPECT_EQ(map_.FindEventIndex(9), 3);
  EXPECT_EQ(map_.FindEventIndex(4), -1);
}

TEST_F(MapDataTest, PagesCarryTheirFieldsAndCommands) {
  MapFile f;
  f.noLayers = true;
  f.events.push_back(Event(1, "three", 3));
  f.events.push_back(Event(2, "one", 1));
  // Taken after both push_back calls, since a growing vector would move its events and leave the
  // reference dangling. It is the last of three pages, so the loader must get through the first
  // two correctly to reach it.
  fixture::MapPageSpec& p = f.events[0].pages[2];
  p.graphicFile = "hero.png";
  p.tileGraphic = 12;
  p.trigger = 3;
  p.conditionFlags[1] = 0x61;
  p.conditionVariables[1] = 1'000'003;
  p.conditionValues[1] = 12;
  p.extraBytes = {4, 1, 2};
  // Two lines become three commands, because a closing one with code -1 follows them. commandCount
  // includes it.
  p.commands = fixture::CommandsFromLines("180 30\n103 : note");
  ASSERT_TRUE(Load(f));
  ASSERT_EQ(map_.events[0].pages.size(), 3u);
  EXPECT_EQ(map_.events[0].pageCount, 3);
  EXPECT_EQ(map_.events[1].pages.size(), 1u);
  const EventPage& page = map_.events[0].pages[2];
  EXPECT_EQ(page.graphicFile, "hero.png");
  EXPECT_EQ(page.tileGraphic, 12);
  EXPECT_EQ(page.trigger, 3);
  EXPECT_EQ(page.conditionFlags[1], 0x61);
  EXPECT_EQ(page.conditionVariables[1], 1'000'003);
  EXPECT_EQ(page.conditionValues[1], 12);
  EXPECT_EQ(page.extraBytes, (std::vector<uint8_t>{4, 1, 2}));
  EXPECT_EQ(page.commandCount, 3);
  ASSERT_EQ(page.commands.size(), 3u);
  EXPECT_EQ(page.commands[0].arguments[1], 30);
  EXPECT_EQ(page.commands.back().Code(), -1);
}

TEST_F(MapDataTest, BothVersionsAndEveryEncodingLoadAlike) {
  MapFile f;
  f.width = 2;
  f.height = 2;
  f.name = "洞窟";
  for (int l = 0; l < 3; ++l) f.Fill(l, 100'000 * (l + 1));
  f.events.push_back(Event(4, "宝箱"));
  std::vector<MapData> loaded;
  for (char version : {'e', 'f'}) {
    for (bool utf8 : {true, false}) {
      for (bool scrambled : {false, true}) {
        f.version = version;
        f.utf8 = utf8;
        f.options.scrambled = scrambled;
        f.options.seeds = scrambled ? std::array<uint8_t, 3>{9, 200, 31} : std::array<uint8_t, 3>{};
        // Names the failing one of the 8 combinations, since an ASSERT ends the test at once.
        SCOPED_TRACE(std::string(1, version) + (utf8 ? " utf8" : " code page") + (scrambled ? " scrambled" : ""));
        ASSERT_TRUE(Load(f));
        EXPECT_EQ(map_.info.name, "洞窟");
        ASSERT_EQ(map_.events.size(), 1u);
        EXPECT_EQ(map_.events[0].name, "宝箱");
        // Layer 2 was filled with 100'000 * (2 + 1).
        EXPECT_EQ(map_.layers[2][1][1], 300'000);
      }
    }
  }
}

TEST_F(MapDataTest, DamagedFilesFailWithOneBoxAndLeaveAnEmptyRecord) {
  MapFile good;
  good.width = 2;
  good.height = 2;
  good.events.push_back(Event(1, "e"));
  std::vector<uint8_t> base = fixture::EncodeMap(good);
  struct Case {
    const char* what;
    std::function<void(MapFile&)> change;
    size_t cut;
  };
  // A case either alters the description before encoding or cuts bytes off the encoded end.
  // storedEventCount changes the count written to the file, not the events themselves.
  const std::vector<Case> cases = {
      {"wrong version byte", [](MapFile& f) { f.version = 'g'; }, 0},
      {"width of 0", [](MapFile& f) { f.width = 0; }, 0},
      {"negative height", [](MapFile& f) { f.height = -3; }, 0},
      {"side too large to allocate", [](MapFile& f) { f.width = 1'000'000; f.noLayers = true; }, 0},
      {"event count the file cannot hold", [](MapFile& f) { f.storedEventCount = 1'000'000; }, 0},
      {"negative event count", [](MapFile& f) { f.storedEventCount = -1; }, 0},
      {"page without commands", [](MapFile& f) { f.events[0].pages[0].noCommands = true; }, 0},
      {"no pages", [](MapFile& f) { f.events[0].pages.clear(); }, 0},
      {"file ends inside an event", [](MapFile&) {}, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MapFile f = good;
    c.change(f);
    std::vector<uint8_t> bytes = fixture::EncodeMap(f);
    bytes.resize(bytes.size() - c.cut);
    const int before = Boxes();
    EXPECT_FALSE(LoadRaw(bytes));
    // Exactly one box per failure: none would hide the error, and two would make the player
    // dismiss it twice.
    EXPECT_EQ(Boxes(), before + 1);
    EXPECT_EQ(PlatformTest_LastMessageBox().caption, "Map Transfer Error");
    EXPECT_TRUE(map_.events.empty());
    EXPECT_TRUE(map_.layers[0].empty());
    ASSERT_TRUE(LoadRaw(base));  // nothing stays behind in the stream
  }
  // A size within bounds whose layers the file is far too short for.
  std::vector<uint8_t> big = base;
  // The name takes a 4-byte length and 4 bytes for "map" with its zero. The sum is 37, so the
  // height starts at 41.
  const size_t widthAt = 20 + 4 + 1 + 4 + 4 + 4;  // header, unused, version, name "map", tile set
  for (size_t at : {widthAt, widthAt + 4}) {
    // The low byte comes first: 0x0FA0 is 4000. The upper two bytes are already 0 because the
    // stored side is 2. Three layers of 4000 by 4000 would need 48 million tiles.
    big[at] = 0xA0;  // 4000
    big[at + 1] = 0x0F;
  }
  EXPECT_FALSE(LoadRaw(big));
  EXPECT_TRUE(map_.layers[0].empty());
}

TEST_F(MapDataTest, MissingFileAndEmptyNameShowTheirBoxes) {
  test::TempDir dir;
  g_DatabaseFolder = dir.Str() + "/";
  EXPECT_FALSE(map_.Load("Map999.mps"));
  EXPECT_NE(PlatformTest_LastMessageBox().text.find("Map999.mps"), std::string::npos);
  EXPECT_EQ(PlatformTest_LastMessageBox().buttons, kSvcButtonsOkCancel);
  EXPECT_FALSE(map_.Load(""));
  // The expected text goes through LocalizeMessage as well, so the comparison holds in the
  // language set by the fixture.
  EXPECT_EQ(PlatformTest_LastMessageBox().text, LocalizeMessage("マップファイル名が設定されていないマップに移動しようとしました。"));
  EXPECT_EQ(Boxes(), 2);

  fixture::GameFolderWriter out(dir.Path());
  MapFile f;
  f.name = "disk";
  ASSERT_TRUE(out.Bytes("Map001.mps", fixture::EncodeMap(f)));
  ASSERT_TRUE(map_.Load("Map001.mps"));
  EXPECT_EQ(map_.info.name, "disk");
  // The folder is global, so it is put back for the tests that follow.
  g_DatabaseFolder = "Data/";
}

}  // namespace
}  // namespace narv
