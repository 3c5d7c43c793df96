// The map part of a save, checked against bytes laid out field by field.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/message_catalogue.h"
#include "data/basic_data.h"
#include "data/data_file.h"
#include "data/data_report.h"
#include "data/database.h"
#include "data/save_stream.h"
#include "fixture/character_save_writer.h"
#include "fixture/game_folder_writer.h"
#include "fixture/map_writer.h"
#include "map/map_state.h"
#include "state/game_state.h"
#include "support/test_support.h"
#include "support/hand_bytes.h"

namespace narv {
namespace {

using test::HandBytes;

// What a hand-built map part holds; the layout follows the format version.
struct PartValues {
  int version = kSaveFormatVersion;
  // The negative view origin shows that the value is read with its sign.
  int32_t mapId = 3, displayX = 1200, displayY = -40;
  int32_t width = 2, height = 3;
  bool layersLeftOut = false;
  std::string base = "base.png";
  std::vector<int32_t> attributes{0x11, 0x22, 0x33};
  // One event for each entry, with ids counted from 1.
  std::vector<int32_t> eventXs{4, 9};
  std::vector<int32_t> extra{-5, 6};
};

// A cell value that tells its layer, column and row.
int32_t Cell(int layer, int x, int y) { return 100'000 * layer + 100 * x + y + 1; }
std::string AutotileName(int slot) { return "auto" + std::to_string(slot) + ".png"; }
// Zoom values in the order of the part, each different.
int32_t ZoomValue(int i) { return 700 + i; }

// Derives the other fields from id and x, so a record read from the wrong offset is noticed: event
// 2 with x 9 has y 18 and the chip name chip2.png.
std::vector<uint8_t> EventRecord(int version, int32_t id, int32_t x) {
  fixture::CharacterSavePart c;
  c.version = version;
  c.id = id;
  c.x = x;
  c.y = 2 * x;
  c.chip = "chip" + std::to_string(id) + ".png";
  return fixture::EncodeCharacterSave(c);
}

// Writes the part by hand, without the game's own writer, so reader and writer are both checked
// against an independent layout. The version decides the form: size and layers come with 105, full
// attribute words with 100, zoom values with 114, and the number of autotile names grows from 7 to
// 15 at 115 and to 31 at 138.
std::vector<uint8_t> MapPart(const PartValues& s) {
  HandBytes p;
  p.I32(s.mapId).I32(s.displayX).I32(s.displayY);
  if (s.version >= 105) {
    p.I32(s.width).I32(s.height);
    if (s.layersLeftOut) {
      // This marker stands where the first cell would be, and no cells follow it.
      p.I32(-1);
    } else {
      for (int layer = 0; layer < 3; ++layer) {
        for (int x = 0; x < s.width; ++x) {
          for (int y = 0; y < s.height; ++y) p.I32(Cell(layer, x, y));
        }
      }
    }
  }
  p.Text32(s.base);
  const int names = s.version < 115 ? 7 : s.version < 138 ? 15 : 31;
  for (int i = 0; i < names; ++i) p.Text32(AutotileName(i));
  p.I32(static_cast<int32_t>(s.attributes.size()));
  for (int32_t word : s.attributes) {
    if (s.version < 100) {
      // Before format 100 an attribute takes one byte, so test values have to stay below 256 to
      // survive.
      p.U8(static_cast<uint8_t>(word));
    } else {
      p.I32(word);
    }
  }
  // The count comes first and the records follow without separators, so an error in any earlier
  // width shifts all of them.
  p.I32(static_cast<int32_t>(s.eventXs.size()));
  for (size_t i = 0; i < s.eventXs.size(); ++i) {
    p.Add(EventRecord(s.version, static_cast<int32_t>(i + 1), s.eventXs[i]));
  }
  if (s.version >= 114) {
    for (int i = 0; i < 11; ++i) p.I32(ZoomValue(i));
  }
  p.I32(static_cast<int32_t>(s.extra.size()));
  for (int32_t v : s.extra) p.I32(v);
  return p.b;
}

class MapSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_BasicData = BasicDataRecord();
    ResetMapGlobals();
    g_GameStateBlock = GameStateBlock();
  }
  // Besides the map, this undoes what single tests change: the reporter, which is a local of its
  // test, the system database and the data folder.
  void TearDown() override {
    SetErrorReporter(nullptr);
    ResetMapGlobals();
    g_GameStateBlock = GameStateBlock();
    g_SystemDb = Database();
    g_DatabaseFolder = "Data/";
  }

  // Expects the bytes to be exactly one part. The result must agree with the reader's failure
  // state, and a successful read must end on the last byte, which catches a field that is skipped
  // or read in the wrong width. With reload set, the map is restored as the running game rather
  // than as a snapshot.
  static bool Read(MapState& map, const std::vector<uint8_t>& bytes, int version, bool reload = false,
                   SaveReader* keep = nullptr) {
    SaveReader in(bytes);
    in.SetFormatVersion(static_cast<int16_t>(version));
    const bool ok = map.RestoreFromSave(in, reload);
    EXPECT_EQ(ok, !in.Failed());
    if (ok) {
      EXPECT_EQ(in.Position(), in.Size()) << "the whole part is read";
    }
    if (keep) *keep = in;
    return ok;
  }
};

TEST_F(MapSaveTest, ACurrentPartReadsIntoTheMapAndWritesBackItsOwnBytes) {
  const PartValues values;
  const std::vector<uint8_t> bytes = MapPart(values);
  MapState map;
  ASSERT_TRUE(Read(map, bytes, kSaveFormatVersion));

  EXPECT_EQ(map.currentMapId, 3);
  EXPECT_EQ(map.displayX, 1200);
  EXPECT_EQ(map.displayY, -40);
  EXPECT_EQ(map.Width(), 2);
  EXPECT_EQ(map.Height(), 3);
  for (int layer = 0; layer < 3; ++layer) {
    ASSERT_EQ(map.map.layers[layer].size(), 2u);
    for (int x = 0; x < 2; ++x) {
      ASSERT_EQ(map.map.layers[layer][x].size(), 3u);
      for (int y = 0; y < 3; ++y) EXPECT_EQ(map.map.layers[layer][x][y], Cell(layer, x, y)) << layer << x << y;
    }
  }
  EXPECT_EQ(map.baseTileImageName, "base.png");
  EXPECT_EQ(map.autotileImageNames[0], AutotileName(0));
  EXPECT_EQ(map.autotileImageNames[30], AutotileName(30));
  EXPECT_EQ(map.tileAttributes, values.attributes) << "three words: nothing to move in a current save";
  ASSERT_EQ(map.events.size(), 2u);
  EXPECT_EQ(map.events[0].Id, 1);
  EXPECT_EQ(map.events[1].X, 9);
  EXPECT_EQ(map.events[1].Y, 18);
  EXPECT_EQ(map.events[1].ChipFileName, "chip2.png");
  // Four of the eleven zoom values, taken from the start, the middle and the end, are enough to
  // notice a shifted order.
  EXPECT_EQ(map.zoomCenterXTarget, ZoomValue(0));
  EXPECT_EQ(map.zoomCenterYStart, ZoomValue(3));
  EXPECT_EQ(map.zoomFramesLeft, ZoomValue(7));
  EXPECT_EQ(map.zoom, ZoomValue(10));
  EXPECT_EQ(map.extraValues, values.extra);
  EXPECT_EQ(g_GameStateBlock.tileReload, 0);

  // The writer lays out the same fields in the same order.
  SaveWriter out;
  EXPECT_TRUE(map.WriteSave(out, SystemState()));
  // A default SystemState writes the layers in full, so the output can be compared byte for byte
  // with the hand-built part.
  EXPECT_EQ(out.Bytes(), bytes);
  // Measuring advances the position without storing bytes, so a part's size can be learned first,
  // and it has to match the real output.
  SaveWriter measure(SaveWriter::Mode::kMeasure);
  map.WriteSave(measure, SystemState());
  EXPECT_EQ(measure.Position(), static_cast<int>(bytes.size()));
  EXPECT_TRUE(measure.Bytes().empty());
}

TEST_F(MapSaveTest, OlderFormatsReadTheirOwnLayout) {
  struct Case {
    int version;
    int names;          // autotile names the save holds
    bool sized;         // the size and the layers are there
    bool zoomed;        // the zoom values are there
    bool ownWords;      // the saved attribute words are kept
    bool wordsShifted;  // 16 empty words go in at 16
  };
  // The versions lie on both sides of each layout change, for example 114 and 115 for the autotile
  // names and 137 and 138 for the word shift.
  const Case cases[] = {
      {99, 7, false, false, false, false},  {104, 7, false, false, false, false},
      {105, 7, true, false, false, false},  {110, 7, true, false, false, false},
      {114, 7, true, true, false, false},   {115, 15, true, true, true, true},
      {120, 15, true, true, true, true},    {137, 15, true, true, true, true},
      {138, 31, true, true, true, false},   {140, 31, true, true, true, false},
  };
  // A tile set the older saves take their attribute words from.
  TileSet set;
  // These values differ from the saved and the preset words, so the source of the final table can
  // be told.
  set.attributes = {0x7000, 0x7001};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    PartValues values;
    values.version = c.version;
    values.attributes.clear();
    // Twenty words reach past entry 16, where the shift takes place, and the largest, 0x53, still
    // fits the single byte of format 99.
    for (int i = 0; i < 20; ++i) values.attributes.push_back(0x40 + i);
    MapState map;
    map.tileSets.sets = {set};
    map.map.info.tileSetIndex = 0;
    // The names, words, zoom and size set here are markers: a field the version does not hold must
    // keep its marker, or be taken from the tile set in the case of the words.
    for (std::string& name : map.autotileImageNames) name = "kept.png";
    map.tileAttributes.assign(20, 0x1200);
    map.zoom = 55;
    map.map.ResetLayers(4, 4);
    map.map.info.width = map.map.info.height = 4;
    ASSERT_TRUE(Read(map, MapPart(values), c.version));

    EXPECT_EQ(map.autotileImageNames[c.names - 1], AutotileName(c.names - 1));
    EXPECT_EQ(map.autotileImageNames[c.names], "kept.png") << "slots past the saved names keep theirs";
    EXPECT_EQ(map.Width(), c.sized ? 2 : 4);
    // Cell(2, 1, 2) is 200,103. A save without layers leaves the 4 x 4 map with the value
    // ResetLayers gave this layer.
    EXPECT_EQ(map.map.layers[2][1][2], c.sized ? Cell(2, 1, 2) : kAutotileValueBase);
    EXPECT_EQ(map.zoom, c.zoomed ? ZoomValue(10) : 55);
    ASSERT_EQ(map.events.size(), 2u);
    EXPECT_EQ(map.events[1].X, 9) << "the events follow the attribute words of the right width";
    if (!c.ownWords) {
      EXPECT_EQ(map.tileAttributes, set.attributes) << "the map's tile set replaces the saved words";
      EXPECT_EQ(map.tileSet.attributes, set.attributes);
    } else if (c.wordsShifted) {
      // Twenty saved words and 16 inserted ones make 36. Entry 15 stays in place, 16 to 31 are 0,
      // and the old entry 16 is found at 32.
      ASSERT_EQ(map.tileAttributes.size(), 36u);
      EXPECT_EQ(map.tileAttributes[15], 0x40 + 15);
      EXPECT_EQ(map.tileAttributes[16], 0);
      EXPECT_EQ(map.tileAttributes[31], 0);
      EXPECT_EQ(map.tileAttributes[32], 0x40 + 16) << "the plain tiles move to 32 on";
    } else {
      EXPECT_EQ(map.tileAttributes, values.attributes);
    }
  }
}

TEST_F(MapSaveTest, NamesOfACodePageSaveBecomeUtf8) {
  PartValues values;
  values.base = "\x82\xa0.png";  // a hiragana letter in the game's code page
  const std::vector<uint8_t> bytes = MapPart(values);
  MapState map;
  SaveReader in(bytes);
  // This has to be set before the restore, because the names are converted while they are read.
  in.SetTextIsUtf8(false);
  ASSERT_TRUE(map.RestoreFromSave(in, false));
  EXPECT_EQ(map.baseTileImageName, "\xe3\x81\x82.png");
  // A plain ASCII name has the same bytes in both encodings and comes through unchanged.
  EXPECT_EQ(map.autotileImageNames[3], AutotileName(3));
}

TEST_F(MapSaveTest, LayersLeftOutComeBackFromTheMapFileAtTheNextRestart) {
  MapState source;
  source.map.info.width = 3;
  source.map.info.height = 2;
  source.map.ResetLayers(3, 2);
  // One marked cell in the last column and row tells real layers from empty ones.
  source.map.layers[0][2][1] = 42;
  SystemState system;
  system.skipTileLayersInSave = 1;
  SaveWriter out;
  source.WriteSave(out, system);
  const std::vector<uint8_t> bytes = out.TakeBytes();
  // Map id, display origin, the size, then -1 in place of the layers.
  HandBytes head;
  // A map that was not loaded has id -1, and its base image name is empty.
  head.I32(-1).I32(0).I32(0).I32(3).I32(2).I32(-1).Text32("");
  // Without this check the range below could run past the end of a shorter output.
  ASSERT_GE(bytes.size(), head.b.size());
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(head.b.size())), head.b);

  // Into a snapshot: the live game's restart is not asked to do anything.
  MapState snapshot;
  ASSERT_TRUE(Read(snapshot, bytes, kSaveFormatVersion));
  EXPECT_EQ(g_GameStateBlock.tileReload, 0);
  ASSERT_EQ(snapshot.map.layers[0].size(), 3u);
  EXPECT_EQ(snapshot.map.layers[0][2][1], 0) << "the cells stay empty";

  // Into the running game (the save names no map, so none is loaded).
  MapState map;
  // The same bytes with reload set. The saved size is still applied, so the layers have their
  // shape before their contents arrive.
  ASSERT_TRUE(Read(map, bytes, kSaveFormatVersion, true));
  EXPECT_EQ(g_GameStateBlock.tileReload, 1) << "the next restart reloads the layers";
  ASSERT_EQ(map.map.layers[0].size(), 3u);
  EXPECT_EQ(map.map.layers[0][2][1], 0) << "the cells stay empty until then";

  // A save with its layers clears the request again.
  system.skipTileLayersInSave = 0;
  SaveWriter full;
  source.WriteSave(full, system);
  // Reading into the same map shows that the request depends on the save read last and does not
  // stay set.
  ASSERT_TRUE(Read(map, full.TakeBytes(), kSaveFormatVersion, true));
  EXPECT_EQ(g_GameStateBlock.tileReload, 0);
  EXPECT_EQ(map.map.layers[0][2][1], 42);
}

TEST_F(MapSaveTest, ASaveWithMoreEventsThanTheMapWarnsWhenTheMapIsReloaded) {
  test::TempDir dir;
  fixture::GameFolderWriter game(dir.Path());
  fixture::MapFile file;
  for (int i = 0; i < 10; ++i) {
    fixture::MapEventSpec e;
    e.id = i;
    e.x = i;
    e.name = "e" + std::to_string(i);
    file.events.push_back(e);
  }
  ASSERT_TRUE(game.Bytes("Map003.mps", fixture::EncodeMap(file)));
  // The trailing slash is part of the folder value, as in the default "Data/".
  g_DatabaseFolder = dir.Str() + "/";
  g_SystemDb.tables.assign(1, DbTable());
  g_SystemDb.types.assign(1, DbType());
  // Map id 3, the default of PartValues, finds its file through row 3 of the first system table,
  // so four rows are needed.
  g_SystemDb.tables[0].rows.resize(4);
  g_SystemDb.tables[0].rows[3].strings[0] = "Map003.mps";
  std::vector<std::string> reports;
  class Reports : public ErrorReporter {
   public:
    explicit Reports(std::vector<std::string>& into) : into_(into) {}
    void Report(bool flush, std::string m, std::string l, std::string d) override {
      // The reporter also checks that the warning is flushed; the three parts are joined so that
      // one string holds the whole report.
      EXPECT_TRUE(flush);
      into_.push_back(m + "|" + l + "|" + d);
    }
    bool GateOpen() override { return true; }

   private:
    std::vector<std::string>& into_;
  } reporter(reports);
  SetErrorReporter(&reporter);
  // The expected text goes through the same message lookup as the game's.
  const std::string warning =
      std::string(LocalizeMessage("【警告】エディットにより、これから表示しようとしているマップのイベント数が、セーブ時より"
                                  "少なくなっています！")) +
      "|" + LocalizeMessage("安全のため、この後、マップを再移動するなどして、マップの再読み込みを行ってください。") + "|" +
      LocalizeMessage("このままイベントを起動させると、IDズレや強制終了エラーが発生する可能性があります");

  PartValues values;
  values.eventXs.clear();
  // Twelve saved events against ten in the map file. Their X values run from 20 to 31, clear of
  // the file's 0 to 9.
  for (int i = 0; i < 12; ++i) values.eventXs.push_back(20 + i);
  MapState live;
  ASSERT_TRUE(Read(live, MapPart(values), kSaveFormatVersion, true));
  EXPECT_EQ(reports, std::vector<std::string>{warning});
  ASSERT_EQ(live.events.size(), 12u);
  EXPECT_EQ(live.events[9].Definition.name, "e9") << "the loaded map's events take the saved state";
  // Saved record and definition are paired by place, not by id: place 9 holds the saved id 10 with
  // X 20 + 9 and the file's event e9.
  EXPECT_EQ(live.events[9].X, 29);
  EXPECT_EQ(live.events[11].Definition.id, -1) << "the added events have no definition";
  EXPECT_EQ(live.events[11].X, 31);
  EXPECT_EQ(live.Width(), 2) << "the saved layers are laid over the loaded ones";

  // Fewer saved events: the rest keep what the map load gave them.
  reports.clear();
  values.eventXs = {50, 51};
  MapState fewer;
  ASSERT_TRUE(Read(fewer, MapPart(values), kSaveFormatVersion, true));
  EXPECT_TRUE(reports.empty());
  ASSERT_EQ(fewer.events.size(), 10u);
  EXPECT_EQ(fewer.events[1].X, 51);
  MapState loaded;
  // A plain load of the same map gives the reference for events the save does not mention.
  loaded.LoadMap(3);
  ASSERT_EQ(loaded.events.size(), 10u);
  EXPECT_EQ(fewer.events[5].X, loaded.events[5].X);
  EXPECT_EQ(fewer.events[5].Definition.name, "e5");

  // Into a snapshot nothing is loaded and nothing reported.
  values.eventXs.assign(12, 7);
  MapState snapshot;
  // Without reload the map file is not consulted, so there is no smaller count to warn about and
  // the events come from the save alone.
  ASSERT_TRUE(Read(snapshot, MapPart(values), kSaveFormatVersion, false));
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(snapshot.events.size(), 12u);
}

TEST_F(MapSaveTest, APartCutShortChangedOrHoldingImpossibleSizesIsRefusedOrReadWithinItsData) {
  const std::vector<uint8_t> bytes = MapPart(PartValues());
  // Cut at every length.
  for (size_t keep = 0; keep < bytes.size(); ++keep) {
    MapState map;
    SaveReader in(bytes.data(), keep);
    EXPECT_FALSE(map.RestoreFromSave(in, false)) << keep;
    EXPECT_TRUE(in.Failed()) << keep;
    EXPECT_LE(in.Position(), in.Size());
  }

  // Any one byte changed: the reader may take other values, but it never
  // reads past the data, and a part it takes reads back whole.
  for (size_t at = 0; at < bytes.size(); ++at) {
    // One pattern inverts the whole byte; the other changes its top bit alone, which turns a small
    // little-endian count negative when it hits the highest byte.
    for (const uint8_t flip : {uint8_t{0xFF}, uint8_t{0x80}}) {
      std::vector<uint8_t> bad = bytes;
      bad[at] ^= flip;
      MapState map;
      SaveReader in(bad);
      const bool ok = map.RestoreFromSave(in, false);
      EXPECT_EQ(ok, !in.Failed()) << at;
      EXPECT_LE(in.Position(), in.Size()) << at;
      // Bounds the list by the data, allowing one event for every 40 bytes beyond the original
      // two, so a damaged count cannot make it grow freely.
      EXPECT_LE(map.events.size(), 2u + bad.size() / 40) << at;
    }
  }

  // The same head with one size or count replaced. Offsets: 12 width, 16
  // height, 20 the first cell.
  const size_t nameCountAt = 20 + 3 * 2 * 3 * 4;
  size_t attributesAt = nameCountAt;
  // Walks over 32 texts, the base image and 31 autotile names, each a 4-byte length followed by
  // its bytes. The two low bytes of the length are enough for names this short.
  for (int i = 0; i < 32; ++i) {
    const int32_t count = static_cast<int32_t>(bytes[attributesAt]) | (bytes[attributesAt + 1] << 8);
    attributesAt += 4 + static_cast<size_t>(count);
  }
  // Skips the attribute count and its three words to reach the event count.
  const size_t eventsAt = attributesAt + 4 + 3 * 4;
  struct Case {
    const char* what;
    size_t at;
    int32_t value;
  };
  // Each value hits a different limit. A height of 1000 is a number a map could have, but with
  // width 2 its cells need 3 * 2 * 1000 * 4 = 24,000 bytes, more than the part has.
  const Case cases[] = {
      {"negative width", 12, -1},
      {"width past any map", 12, MapData::kMaxSide + 1},
      {"more cells than the save holds", 16, 1000},
      {"attribute count past the data", attributesAt, 1'000'000},
      {"negative attribute count", attributesAt, -2},
      {"event count past the data", eventsAt, 500'000'000},
      {"negative event count", eventsAt, -1},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = bytes;
    test::SetLe32(bad, static_cast<size_t>(c.at), static_cast<uint32_t>(c.value));
    MapState map;
    SaveReader in(bad);
    EXPECT_FALSE(map.RestoreFromSave(in, false)) << c.what;
    EXPECT_TRUE(in.Failed()) << c.what;
    // The damaged count must be refused before the list is sized by it; the undamaged part holds
    // two events.
    EXPECT_LT(map.events.size(), 3u) << c.what;
  }
}

}  // namespace
}  // namespace narv
