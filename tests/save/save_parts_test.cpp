/*
 * Checks how the parts of a save body are written in order, read back, and laid over a running
 * game. A fixture fills one owner per part with small known values and bundles pointers to them.
 * The tests write that bundle to bytes, then read the bytes into fresh owners, either plainly or
 * through the two-step live path that first keeps the fields and then lays them over. Globals for
 * the database folder and the variable services are shared with the code under test, so they are
 * set before each test and put back after it.
 */
#include "save/save_parts.h"
#include "save/system_state_save.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "data/data_reset.h"
#include "data/database.h"
#include "fixture/database_writer.h"
#include "fixture/game_folder_writer.h"
#include "fixture/map_writer.h"
#include "interpreter/variable_store.h"
#include "map/game_player.h"
#include "map/map_state.h"
#include "pictures/picture_list.h"
#include "pictures/picture_save.h"
#include "state/game_state.h"
#include "support/test_support.h"
#include "support/hand_bytes.h"

namespace narv {
namespace {

using test::HandBytes;

// The stub generator answers every draw with this number, so the seed at the head of the variable
// record is predictable and the expected bytes can be written by hand.
constexpr int32_t kSeed = 1234;

class SavePartsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clears the data globals first, since the folder set further down has to outlast the reset.
    ResetDataGlobals();
    // The variable database's definitions come from the game's files.
    fixture::GameFolderWriter game(dir_.Path());
    fixture::DatabaseFile definitions;
    // One type with one int field, matching the single table, slot and row given to db_ below. The
    // type name is not part of the saved bytes, so finding "Stock" after a read shows that it came
    // from this file.
    definitions.types.resize(1);
    definitions.types[0].name = "Stock";
    definitions.types[0].fields = {{"count", false, 0, {}}};
    ASSERT_TRUE(fixture::WriteDatabase(game, "BasicData/CDataBase", definitions));
    g_DatabaseFolder = dir_.Str() + "/";

    // The store is handed a plain pointer to a fixture member, so TearDown must take it out again
    // before the fixture is destroyed.
    SetVariableServices(&services_);
    // Set 1 is filled while the others stay empty, so a set read into the wrong place would show
    // up.
    variables_.VariableSets[1] = {7, 8};
    variables_.StringVariables = {"text"};
    player_.X = 3;
    player_.Y = 4;
    map_.displayX = 640;
    system_.playTimeSeconds = 77;
    // A picture of a figure: a live read loads no file for it.
    pictures_.Records.resize(1);
    pictures_.Records[0].Number = 4;
    pictures_.Records[0].Name = "<SQUARE>";
    pictures_.Records[0].IsWindow = 1;
    pictures_.Records[0].X = 12;
    DbTable table;
    table.slots = {1000};
    table.rows = {DbRow{{42}, {}}};
    db_.tables = {table};
  }
  void TearDown() override {
    SetVariableServices(nullptr);
    g_DatabaseFolder = "Data/";
    ResetDataGlobals();
  }

  // The parts only point at the fixture's members, so the result must not outlive the test. The
  // empty braces are the replay reader: without one, the replay flag is left unread.
  SaveParts Parts() { return SaveParts{&map_, &system_, &variables_, &player_, &db_, {}, &pictures_}; }

  // A live load's read: the body once into owners of its own, its fields
  // kept and then laid over the owners of `live`. `beforeLaying` runs
  // between the two.
  static void ReadLive(SaveReader& in, SaveParts& live, const std::function<void()>& beforeLaying = {}) {
    // These owners are scratch space that dies on return. What reaches `live` has to come through
    // `kept`, apart from the replay reader, which is passed on and so runs during the read, before
    // `beforeLaying`.
    VariableStore variables{VariableStore::EmptyTag{}};
    Game_Player player;
    Database db;
    PictureList pictures;
    MapState map;
    SystemState system;
    // Takes the format version from the reader, so the reader must exist first.
    KeptSaveParts kept(in.FormatVersion());
    SaveParts read{&map, &system, &variables, &player, &db, live.readReplay, &pictures, &kept};
    ReadSaveParts(in, read);
    if (beforeLaying) beforeLaying();
    LaySavedParts(kept, live);
  }

  // The variable store's record as set up, laid out field by field.
  static std::vector<uint8_t> VariablesRecord() {
    HandBytes r;
    // Seed, a zero, then the count of ten sets: set 0 is empty (0) and set 1 holds two values (2,
    // 7, 8). The loop adds a zero length for each of sets 2 to 9.
    r.I32(kSeed).I32(0).I32(10).I32(0).I32(2).I32(7).I32(8);
    for (int set = 2; set < 10; ++set) r.I32(0);
    r.I32(1).Text32("text").I32(0).I32(0);
    return r.b;
  }
  std::vector<uint8_t> PlayerRecord() const {
    // Uses the player's own writer, so a comparison with these bytes checks where the part stands
    // in the body, not its inner layout.
    SaveWriter out;
    player_.WriteSave(out);
    return out.TakeBytes();
  }

  // The map and the system part as their owners write them.
  std::vector<uint8_t> MapAndSystemParts() const {
    SaveWriter out;
    map_.WriteSave(out, system_);
    WriteSystemStateSave(system_, out);
    return out.TakeBytes();
  }

  // Covers the one record only; the caller puts the count in front.
  std::vector<uint8_t> PictureRecordBytes() const {
    SaveWriter out;
    WritePictureSave(pictures_.Records[0], out);
    return out.TakeBytes();
  }

  // A generator that always draws kSeed and keeps the seeds it is given.
  class Seeds : public VariableServices {
   public:
    explicit Seeds(std::vector<int32_t>& restored) : restored_(restored) {}
    std::optional<int32_t> Random(int32_t mode, int32_t value) override {
      // Mode 2 is the call that hands over a seed. Other modes leave no trace, so the list shows
      // exactly which reads restored one.
      if (mode == 2) restored_.push_back(value);
      return kSeed;
    }

   private:
    std::vector<int32_t>& restored_;
  };

  test::TempDir dir_;
  // Declared ahead of services_, which holds a reference to it and so must not outlive it.
  std::vector<int32_t> restoredSeeds_;
  Seeds services_{restoredSeeds_};
  VariableStore variables_{VariableStore::EmptyTag{}};
  MapState map_;
  SystemState system_;
  Game_Player player_;
  Database db_;
  PictureList pictures_;
};

TEST_F(SavePartsTest, TheBodyHoldsThePartsInFileOrder) {
  SaveParts parts = Parts();
  // A measuring writer advances its position without storing bytes, so its final position must
  // equal that of the real pass.
  SaveWriter measure(SaveWriter::Mode::kMeasure);
  WriteSaveParts(measure, parts);
  SaveWriter out;
  WriteSaveParts(out, parts);

  HandBytes expected;
  expected.Add(MapAndSystemParts()).Add(VariablesRecord()).Add(PlayerRecord());
  // The picture part: one record behind its int16 count.
  expected.U8(1).U8(0).Add(PictureRecordBytes());
  // The database marker, one table (its lead, name source, one int slot and
  // one row), then the replay flag: no record.
  expected.U8(0x6F).I32(1).I32(-2).I32(0).I32(1).I32(1000).I32(1).I32(42);
  expected.U8(0);
  EXPECT_EQ(out.Bytes(), expected.b);
  EXPECT_EQ(measure.Position(), out.Position()) << "both passes agree";
  EXPECT_TRUE(measure.Bytes().empty());
}

TEST_F(SavePartsTest, TheBodyReadsBackIntoTheOwnersOfItsParts) {
  SaveParts source = Parts();
  SaveWriter out;
  WriteSaveParts(out, source);
  const std::vector<uint8_t> body = out.TakeBytes();

  // Runs the same body through both paths. The recorded seeds are cleared each round, because the
  // live round leaves one behind.
  for (const bool live : {true, false}) {
    SCOPED_TRACE(live);
    restoredSeeds_.clear();
    VariableStore variables{VariableStore::EmptyTag{}};
    Game_Player player;
    Database db;
    PictureList pictures;
    MapState map;
    SystemState system;
    SaveParts parts{&map, &system, &variables, &player, &db, {}, &pictures};
    int replayAt = -1;
    std::vector<uint8_t> writtenMeanwhile;
    SaveReader in(body);
    // Set before either read starts, since ReadLive copies the reader out of `parts`.
    parts.readReplay = [&](SaveReader& r) {
      replayAt = r.Position();
      // A save written while this one is read, as a report's deferred write
      // would: the read goes on where it stood.
      SaveWriter other;
      WriteSaveParts(other, source);
      writtenMeanwhile = other.TakeBytes();
      // Starts nonzero, so only a byte really read as 0 passes.
      uint8_t flag = 0xFF;
      return r.ReadByte(&flag) && flag == 0;
    };
    if (live) {
      ReadLive(in, parts);
    } else {
      ReadSaveParts(in, parts);
    }

    EXPECT_FALSE(in.Failed());
    EXPECT_EQ(in.Position(), in.Size()) << "every part read";
    // The position was taken before the flag was read, so it lies one byte short of the end.
    EXPECT_EQ(replayAt, in.Size() - 1) << "the replay record comes last";
    EXPECT_EQ(writtenMeanwhile, body);
    EXPECT_EQ(variables.VariableSets[1], (std::vector<int32_t>{7, 8}));
    EXPECT_EQ(variables.StringVariables, std::vector<std::string>{"text"});
    // The save written inside the replay callback draws from the same generator, so this also
    // shows that writing hands over no seed.
    EXPECT_EQ(restoredSeeds_, live ? std::vector<int32_t>{kSeed} : std::vector<int32_t>{})
        << "only a live load restores the seed";
    EXPECT_EQ(map.displayX, 640);
    EXPECT_EQ(system.playTimeSeconds, 77);
    EXPECT_EQ(player.X, 3);
    EXPECT_EQ(player.Y, 4);
    EXPECT_EQ(db.GetInt(0, 0, 0), 42);
    EXPECT_EQ(db.GetTypeName(0), "Stock") << "definitions come from the current game";
    ASSERT_EQ(pictures.Records.size(), 1u);
    EXPECT_EQ(pictures.Records[0].Number, 4);
    EXPECT_EQ(pictures.Records[0].X, 12);
    EXPECT_EQ(pictures.Records[0].NoImage, live ? 0 : 1) << "only a live read takes up the images";
  }
  // Without a picture list the part is an empty one, read and dropped.
  SaveParts bare{&map_, &system_, &variables_, &player_, &db_, {}};
  SaveWriter out2;
  WriteSaveParts(out2, bare);
  const std::vector<uint8_t> bareBody = out2.TakeBytes();
  SaveReader in2(bareBody);
  ReadSaveParts(in2, bare);
  EXPECT_FALSE(in2.Failed());
  EXPECT_EQ(in2.Position(), in2.Size() - 1) << "all but the replay flag, which no reader took";
}

TEST_F(SavePartsTest, ALiveLoadLaysTheKeptFieldsOverWithoutTheFilesBytes) {
  SaveParts source = Parts();
  SaveWriter out;
  WriteSaveParts(out, source);
  // Not const, unlike in the other tests, because it is overwritten between reading and laying.
  std::vector<uint8_t> body = out.TakeBytes();

  VariableStore variables{VariableStore::EmptyTag{}};
  Game_Player player;
  Database db;
  PictureList pictures;
  MapState map;
  SystemState system;
  SaveParts parts{&map, &system, &variables, &player, &db, {}, &pictures};
  SaveReader in(body);
  // The file is read once: by the time its fields are laid over the
  // running game its bytes may be anything.
  ReadLive(in, parts, [&body] { std::fill(body.begin(), body.end(), uint8_t{0xFF}); });

  EXPECT_EQ(restoredSeeds_, std::vector<int32_t>{kSeed});
  EXPECT_EQ(map.displayX, 640);
  EXPECT_EQ(system.playTimeSeconds, 77);
  EXPECT_EQ(variables.VariableSets[1], (std::vector<int32_t>{7, 8}));
  EXPECT_EQ(variables.StringVariables, std::vector<std::string>{"text"});
  EXPECT_EQ(player.X, 3);
  EXPECT_EQ(player.Y, 4);
  EXPECT_EQ(db.GetInt(0, 0, 0), 42);
  ASSERT_EQ(pictures.Records.size(), 1u);
  EXPECT_EQ(pictures.Records[0].X, 12);
  EXPECT_EQ(pictures.Records[0].NoImage, 0);
}

TEST_F(SavePartsTest, ALiveReadLoadsTheSavedMapAndLaysTheSavedStateOverIt) {
  // A map of three events on disk, named by the map settings' row 1.
  fixture::GameFolderWriter game(dir_.Path());
  fixture::MapFile file;
  for (int i = 0; i < 3; ++i) {
    // Event i starts at x = 2 + i, so event 1 starts at 3 and event 2 at 4.
    fixture::MapEventSpec e;
    e.id = i;
    e.x = 2 + i;
    e.name = "event" + std::to_string(i);
    file.events.push_back(e);
  }
  ASSERT_TRUE(game.Bytes("Map001.mps", fixture::EncodeMap(file)));
  g_SystemDb.tables.assign(3, DbTable());
  g_SystemDb.types.assign(3, DbType());
  // Two rows are needed for map 1 to have a row of its own, whose first string is the file name.
  g_SystemDb.tables[0].rows.resize(2);
  g_SystemDb.tables[0].rows[1].strings[0] = "Map001.mps";
  for (int type : {1, 2}) g_SystemDb.tables[type].rows.resize(40);

  // The game as it was saved: the map changed by play, the screen toned and
  // music playing.
  MapState played;
  played.LoadMap(1);
  ASSERT_EQ(played.events.size(), 3u);
  // Moves event 1 from 3 to 17, a place the map file cannot supply. Event 2 is left alone as a
  // comparison.
  played.events[1].X = 17;
  played.events[1].Direction = 8;
  played.map.layers[1][4][5] = 9;
  played.displayX = 96;
  SystemState state;
  state.effects.tone = {40, -20, 10};
  state.sound.CurrentBgmEntry = 6;
  state.sound.CurrentBgmName = "field.ogg";
  state.mapView.fogNumber = 2;
  SaveParts source{&played, &state, &variables_, &player_, &db_, {}, &pictures_};
  SaveWriter out;
  WriteSaveParts(out, source);
  const std::vector<uint8_t> body = out.TakeBytes();

  // Starts with no map loaded, so the events and names checked below can only appear if the live
  // read loads the map file.
  MapState map;
  SystemState system;
  VariableStore variables{VariableStore::EmptyTag{}};
  Game_Player player;
  Database db;
  PictureList pictures;
  SaveParts parts{&map, &system, &variables, &player, &db, {}, &pictures};
  SaveReader in(body);
  ReadLive(in, parts);
  ASSERT_FALSE(in.Failed());
  EXPECT_EQ(map.currentMapId, 1);
  ASSERT_EQ(map.events.size(), 3u);
  EXPECT_EQ(map.events[1].Definition.name, "event1") << "the events come from the map file";
  EXPECT_EQ(map.events[1].X, 17) << "and stand where the save has them";
  EXPECT_EQ(map.events[1].Direction, 8);
  EXPECT_EQ(map.events[2].X, played.events[2].X);
  EXPECT_EQ(map.map.layers[1][4][5], 9) << "tiles changed by play come back";
  EXPECT_EQ(map.map.info.name, "map") << "the loaded map's own data is there";
  EXPECT_EQ(map.displayX, 96);
  EXPECT_EQ(system.effects.tone, (std::array<int16_t, 3>{40, -20, 10}));
  EXPECT_EQ(system.sound.CurrentBgmEntry, 6);
  EXPECT_EQ(system.sound.CurrentBgmName, "field.ogg");
  EXPECT_EQ(system.mapView.fogNumber, 2);
  EXPECT_EQ(player.X, 3) << "the parts after them read on";
}

TEST_F(SavePartsTest, ABodyCutShortFailsAndTheLaterPartsReadNothing) {
  SaveParts source = Parts();
  SaveWriter out;
  WriteSaveParts(out, source);
  const std::vector<uint8_t> body = out.TakeBytes();
  // Cut inside the hero part.
  const size_t keep = MapAndSystemParts().size() + VariablesRecord().size() + 10;

  VariableStore variables{VariableStore::EmptyTag{}};
  Game_Player player;
  Database db;
  // Three tables, where the save holds one: a count still at 3 proves the database part left them
  // alone.
  db.tables.resize(3);
  bool replayReaderFailed = false;
  MapState map;
  SystemState system;
  // The reader is still called after the failure, so a replay reader must be ready for a stream
  // that has already failed.
  SaveParts parts{&map, &system, &variables, &player, &db, [&](SaveReader& r) {
                    replayReaderFailed = r.Failed();
                    return false;
                  }};
  SaveReader in(body.data(), keep);
  ReadSaveParts(in, parts);
  EXPECT_TRUE(in.Failed());
  EXPECT_LE(in.Position(), in.Size());
  EXPECT_EQ(variables.StringVariables, std::vector<std::string>{"text"}) << "the parts before the cut stay read";
  EXPECT_EQ(db.tables.size(), 3u) << "the database part is not read";
  EXPECT_TRUE(replayReaderFailed);
}

}  // namespace
}  // namespace narv
