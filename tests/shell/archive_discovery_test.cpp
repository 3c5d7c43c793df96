/*
 * Starts the whole game on data that is loose, packed into archives or unusable, and checks what
 * start-up loaded, what it preloaded and which message box it showed. Most tests write a game and
 * pack it through a text description, then start it; the comparing ones first take a snapshot of
 * the loose game and expect the packed one to match it. Snapshots are taken inside duringPlay_,
 * while the game is running, and the outcome of the run is kept in last_ for the messages of
 * failed checks.
 */
#include "shell/archive_discovery.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "data/basic_data.h"
#include "data/archive_directory.h"
#include "data/common_event.h"
#include "data/database.h"
#include "data/file_layer.h"
#include "fixture/archive_writer.h"
#include "fixture/data_file_writer.h"
#include "fixture/database_writer.h"
#include "platform/dx.h"
#include "platform/testing.h"
#include "shell/shell_globals.h"
#include "shell_test_support.h"
#include "state/run_settings.h"
#include "support/hand_archive.h"

namespace narv {
namespace {

// Adds to the shell fixture a game rich enough to show loading differences, a way to pack its Data
// folder and a run that records what was loaded.
class ArchiveStartUpTest : public test::ShellTest {
 protected:
  void TearDown() override {
    // The memory size is set on the platform, not in the fixture, so it is cleared here to keep it
    // out of the next test.
    PlatformTest_SetAvailableMemory(0);
    test::ShellTest::TearDown();
  }
  // A game with some settings, a few data files and one large file.
  void WriteLooseGame() {
    // Drops the data folder already there, so that the game holds only the files written below.
    std::filesystem::remove_all(game_.PathOf("Data"));
    fixture::BasicDataFile basic;
    basic.strings[0] = "Packed Game";
    basic.strings[8] = " +";
    basic.settings[15] = 231;
    basic.optionBytes[kOptionLanguage] = 1;
    basic.seeds = {9, 77, 130};
    ASSERT_TRUE(game_.Bytes("Data/BasicData/Game.dat", fixture::EncodeBasicData(basic)));
    std::string big;
    // Each stretch of 251 bytes has 120 letters cycling through a, b and c, then 131 bytes that
    // step by 7 and wrap at 256. Index 120 gives 840, stored as 72. The compressors thus meet both
    // repetitive and varied data.
    for (int i = 0; i < 40000; ++i) big += static_cast<char>(i % 251 < 120 ? 'a' + i % 3 : i * 7);
    ASSERT_TRUE(game_.Text("Data/MapData/Big.bin", big));
    ASSERT_TRUE(game_.Text("Data/Picture/Menu/Small.txt", "small"));
    std::string error;
    ASSERT_TRUE(fixture::WriteDescription("commonevents Data/BasicData/CommonEvent.dat <<END\n"
                                          "scramble 4 5 6\nevent Opening\nstart 1\ncmd 103 : hello\n"
                                          "event Helper\nreturn 3\ncmd 180 30\nEND\n",
                                          game_, &error))
        << error;
    ASSERT_TRUE(fixture::WriteMinimalDatabases(game_));
    ASSERT_TRUE(fixture::WriteDescription("database Data/BasicData/DataBase <<END\nscramble 1 2 3\n"
                                          "type Hero\nfield int HP 10\nfield string Name\n"
                                          "data Alice\nrow 30 | Alice\ndata Bob\nrow 25 | Bob\n"
                                          "type Item\nfield int Price\nrows 3\nEND\n",
                                          game_, &error))
        << error;
  }
  // Every type's name, fields, data names and cells.
  static std::vector<std::string> Dump(const Database& db) {
    // Each type becomes one string: a line with its name and fields, then a line for each row.
    // Hero comes out as "Hero|HP|Name", "Alice|30|Alice" and "Bob|25|Bob", joined by line feeds.
    std::vector<std::string> out;
    for (int t = 0; t < static_cast<int>(db.types.size()); ++t) {
      std::string line = db.GetTypeName(t);
      for (int f = 0; f < db.GetFieldCount(t); ++f) line += "|" + db.GetFieldName(t, f);
      for (int d = 0; d < db.GetRowCount(t); ++d) {
        line += "\n" + db.GetDataName(t, d);
        for (int f = 0; f < db.GetFieldCount(t); ++f) {
          // The getter must match the field's kind; numbers become text so that both kinds fit one
          // form.
          line += "|" + (db.IsIntField(t, f) ? std::to_string(db.GetInt(t, d, f)) : db.GetString(t, d, f));
        }
      }
      out.push_back(line);
    }
    return out;
  }
  // The given lines land between "remove" and "END", so they must end with a line feed or the last
  // one would run into END. "remove" takes the loose folder away once it is packed. A failed
  // ASSERT leaves only this helper, not the test that called it.
  void Pack(const std::string& lines) {
    std::string error;
    ASSERT_TRUE(fixture::WriteDescription("archive Data.narv <<END\nfrom Data\nremove\n" + lines + "END\n", game_,
                                          &error))
        << error;
  }
  // Holds copies of the loaded globals, so that a snapshot stays valid when the fixture is
  // restarted or the game runs again.
  struct Seen {
    std::vector<int8_t> options;
    std::vector<std::string> strings;
    std::vector<int16_t> settings;
    std::map<std::string, std::string> files;
    std::vector<std::string> preloaded;
    std::vector<std::string> commonEvents;  // name, start kind, return slot and commands of each
    std::vector<std::string> databases;
  };
  Seen Run(const std::string& commandLine = "") {
    Seen seen;
    // The callback refers to the local `seen`, so it is good only for the RunGame call below. If
    // start-up ends before play, the snapshot stays empty.
    duringPlay_ = [&] {
      seen.options = g_BasicData.optionBytes;
      seen.strings = g_BasicData.strings;
      seen.settings = g_BasicData.settings;
      seen.preloaded = g_Shell.preloadedArchives;
      for (const Database* db : {&g_UserDb, &g_VariableDb, &g_SystemDb}) {
        const std::vector<std::string> d = Dump(*db);
        seen.databases.insert(seen.databases.end(), d.begin(), d.end());
        // The separator marks where each database ends, so a type that turned up in the wrong one
        // would not compare equal.
        seen.databases.push_back("--");
      }
      for (const CommonEvent& e : g_CommonEvents) {
        std::string line = e.name + " " + std::to_string(e.StartKind()) + " " + std::to_string(e.returnSlot);
        // Only the first argument and the first text of a command are kept, with -1 where there
        // are no arguments.
        for (const EventCommand& c : e.commands) line += " " + std::to_string(c.arguments.empty() ? -1 : c.arguments[0]) + (c.texts.empty() ? "" : ":" + c.texts[0]);
        seen.commonEvents.push_back(line);
      }
      // The second path differs in case from the name the file was written under, so the
      // comparison also covers lookup by a differently spelled path.
      for (const char* f : {"Data/MapData/Big.bin", "data/picture/menu/SMALL.TXT", "Data/BasicData/Game.dat"}) {
        const int64_t size = FileLayer::GetFileSize(f);
        // A negative size is raised to 0 first, since converting it to size_t would ask for an
        // enormous string.
        std::string bytes(static_cast<size_t>(std::max<int64_t>(size, 0)), '\0');
        const int h = FileLayer::OpenFile(f, 0);
        if (h > 0) {
          FileLayer::ReadFile(bytes.data(), size, h);
          DxDeleteHandle(h);
        }
        // The marker keeps a file that cannot be opened apart from one that is empty.
        seen.files[f] = h > 0 ? bytes : "<missing>";
      }
    };
    last_ = RunGame(commandLine, 2);
    return seen;
  }
  RunResult last_;
};

TEST_F(ArchiveStartUpTest, AnArchivedDataFolderLoadsExactlyAsLooseFiles) {
  WriteLooseGame();
  const Seen loose = Run();
  // The loose run is checked on its own first; otherwise two runs that both loaded nothing would
  // agree and pass.
  ASSERT_EQ(PlatformTest_LastMessageBox().count, 0) << last_.stderrText;
  ASSERT_EQ(loose.strings.at(0), "Packed Game");
  ASSERT_EQ(loose.commonEvents.size(), 2u);
  ASSERT_NE(std::find(loose.databases.begin(), loose.databases.end(), "Hero|HP|Name\nAlice|30|Alice\nBob|25|Bob"),
            loose.databases.end());
  const char* packings[] = {
      "compress lz\n",
      "compress huffman\n",
      "compress both\nspan 1\n",           // head and tail of the large file
      "compress huffman\nspan 2\ntableplain\n",
      "compress both *.dat\ncompress lz Picture/*\n",
  };
  for (const char* packing : packings) {
    // Restarts the fixture by hand for each packing. The pairs stay balanced, because the
    // framework calls SetUp before the test body and TearDown after it.
    TearDown();
    SetUp();
    WriteLooseGame();
    Pack(packing);
    // With the loose folder gone, whatever the next run loads must come from the archive.
    ASSERT_FALSE(std::filesystem::exists(game_.PathOf("Data")));
    const Seen packed = Run();
    EXPECT_EQ(PlatformTest_LastMessageBox().count, 0) << packing << last_.stderrText;
    EXPECT_EQ(packed.options, loose.options) << packing;
    EXPECT_EQ(packed.strings, loose.strings) << packing;
    EXPECT_EQ(packed.settings, loose.settings) << packing;
    EXPECT_EQ(packed.commonEvents, loose.commonEvents) << packing;
    EXPECT_EQ(packed.databases, loose.databases) << packing;
    // Comparing to a bool keeps a mismatch from printing the 40000 bytes of Big.bin.
    EXPECT_TRUE(packed.files == loose.files) << packing;
    EXPECT_EQ(packed.preloaded, std::vector<std::string>{g_Shell.exeFolder + "Data.narv"}) << "small enough to preload";
  }
}

// Packs only MapData, so Big.bin comes out of an archive while the other files stay loose, all
// under unchanged paths. The preloaded name is expected under the data folder, not beside the
// program.
TEST_F(ArchiveStartUpTest, ASubFolderArchiveWorksBesideLooseFiles) {
  WriteLooseGame();
  const Seen loose = Run();
  std::string error;
  ASSERT_TRUE(fixture::WriteDescription(
      "archive Data/MapData.narv <<END\nfrom Data/MapData\nremove\ncompress both\nEND\n", game_, &error))
      << error;
  const Seen packed = Run();
  EXPECT_EQ(PlatformTest_LastMessageBox().count, 0) << last_.stderrText;
  EXPECT_TRUE(packed.files == loose.files);
  EXPECT_EQ(packed.strings, loose.strings);
  EXPECT_EQ(packed.preloaded, std::vector<std::string>{g_RunSettings.dataFolderPath + "MapData.narv"});
}

TEST_F(ArchiveStartUpTest, AKeyFileBesideTheGameSuppliesKeyAndExtension) {
  WriteLooseGame();
  const Seen loose = Run();
  std::string error;
  // Key files are tried base name first: Game.data before List.narv.
  ASSERT_TRUE(fixture::WriteDescription(
      "archive Data.data <<END\nfrom Data\nremove\ncompress both\nkey Sesame-42\nEND\n"
      "keyfile Game.data 1 Sesame-42\nkeyfile List.narv 0 Wrong\n",
      game_, &error))
      << error;
  const Seen packed = Run();
  EXPECT_EQ(PlatformTest_LastMessageBox().count, 0) << last_.stderrText;
  // The two key files carry different keys, so equal contents show that the one from Game.data was
  // used.
  EXPECT_TRUE(packed.files == loose.files);
  EXPECT_EQ(FileLayer::GetArchiveSettings().extension, "data");
  EXPECT_TRUE(packed.preloaded.empty()) << "preloading looks for the fixed extension only";
  EXPECT_EQ(last_.stderrText.find("Sesame"), std::string::npos) << "the key is never shown";

  // A damaged key file is no key file: without its extension the archive
  // is not looked for, and the data folder is missing.
  ASSERT_TRUE(fixture::WriteDescription("keyfile Game.data damaged\n", game_, &error)) << error;
  Run();
  EXPECT_NE(last_.stderrText.find("game data folder could not be found"), std::string::npos) << last_.stderrText;
}

TEST_F(ArchiveStartUpTest, DataThatCannotBeUsedEndsStartUpWithItsBox) {
  // Each `box` is a piece of the text expected on stderr, where line ends appear as visible
  // backslash sequences. The second case thus requires both archive names in the same box.
  const struct {
    const char* description;
    const char* box;
  } cases[] = {
      {"", "box: Error!: The following game data folder could not be found"},
      {"archive Data/Map.narv <<END\nfile a.txt a\nEND\narchive Data/Pic.narv <<END\nfile b.txt b\nkind 300\nEND\n",
       "Map.narv\\r\\n\\r\\n Pic.narv"},
      {"archive Data.narv <<END\nfile a.txt a\nkind 7\nEND\n", "Data.narv"},
      {"archive Data/Map.narv <<END\nfile a.txt a\nkind 5\nEND\n", "Map.narv"},
      {"archive Data/Map.narv <<END\nfile a.txt a\nversion 6\nEND\n", "Map.narv"},
      {"archive Data/A.narv <<END\nfile a.txt a\nEND\nbytes Data/Z.narv 50 4B 03 04\n", "Data/Z.narv"},
      {"archive Data.narv <<END\nfile a.txt a\nversion 7\nEND\n", "Data.narv"},
  };
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    // Both are cleared so that a case starts only with what its description writes.
    std::filesystem::remove_all(game_.PathOf("Data"));
    std::filesystem::remove(game_.PathOf("Data.narv"));
    // Descriptions that put archives under Data/ also get a real Data folder, so that start-up
    // gets beyond the missing-folder box and reaches the archives. "Data.narv" does not contain
    // "Data/", so in those cases the archive alone stands for the folder.
    if (c.description[0] && std::string(c.description).find("Data/") != std::string::npos) {
      ASSERT_TRUE(game_.Dir("Data/BasicData"));
    }
    std::string error;
    ASSERT_TRUE(fixture::WriteDescription(c.description, game_, &error)) << error;
    const RunResult r = RunGame("", 2);
    // The first check asks for an error box at all, the second for the right one.
    EXPECT_NE(r.stderrText.find("box: Error!: "), std::string::npos) << c.description << r.stderrText;
    EXPECT_NE(r.stderrText.find(c.box), std::string::npos) << c.description << r.stderrText;
  }
}

TEST_F(ArchiveStartUpTest, PreloadingKeepsWithinTheMemoryBudget) {
  WriteLooseGame();
  Pack("compress none\n");
  const auto size = static_cast<uint64_t>(std::filesystem::file_size(game_.PathOf("Data.narv")));
  // The budget is 60% of the available memory; an archive the budget only
  // equals is not preloaded.
  PlatformTest_SetAvailableMemory(size * 10 / 6);
  EXPECT_TRUE(Run().preloaded.empty()) << size;
  PlatformTest_SetAvailableMemory(size * 2);
  EXPECT_EQ(Run().preloaded.size(), 1u);
  EXPECT_EQ(PlatformTest_LastMessageBox().count, 0) << last_.stderrText;
}

TEST_F(ArchiveStartUpTest, AnArchiveChosenForPreloadingIsHeldInMemoryAfterStartUp) {
  WriteLooseGame();
  Pack("compress both\n");
  // 60% of 4 GiB is far more than this archive needs, so the budget cannot be what keeps it out.
  PlatformTest_SetAvailableMemory(uint64_t{1} << 32);
  const std::filesystem::path archive = game_.PathOf("Data.narv");
  // Start-up reads the basic data from the archive's file before the
  // preload; the preload must still leave the archive in memory.
  int residency = -2;
  std::string served;
  duringPlay_ = [&] {
    residency = ArchiveDirectory::ResidencyOf(archive.string().c_str());
    // While the archive is away under another name, a read can succeed only from memory. It gets
    // its name back before play goes on. If the read fails, `served` stays empty and the check
    // below fails.
    std::filesystem::rename(archive, game_.PathOf("Elsewhere.bin"));
    std::vector<uint8_t> bytes;
    if (FileLayer::ReadWholeFile("Data/Picture/Menu/Small.txt", &bytes)) served.assign(bytes.begin(), bytes.end());
    std::filesystem::rename(game_.PathOf("Elsewhere.bin"), archive);
  };
  last_ = RunGame("", 2);
  ASSERT_EQ(PlatformTest_LastMessageBox().count, 0) << last_.stderrText;
  EXPECT_EQ(residency, 1);
  EXPECT_EQ(served, "small") << "read from memory while the file is gone";
}

// Guards against handling that uses stack for each folder level: 400000 nested calls would exhaust
// an ordinary stack. The test asks only that the game starts without a box and that the one
// archive is preloaded.
TEST_F(ArchiveStartUpTest, ADataArchiveNestedHundredsOfThousandsOfFoldersDeepStarts) {
  // The minimal game stays loose beside the archive, which stands for the
  // data folder and holds nothing but the nested folders: start-up reads
  // through the archive, falls back to the loose files and preloads it.
  ASSERT_TRUE(game_.Bytes("Data.narv", test::HandArchive::Nested(400000, "deep")));
  PlatformTest_SetAvailableMemory(uint64_t{1} << 32);
  std::vector<std::string> preloaded;
  duringPlay_ = [&] { preloaded = g_Shell.preloadedArchives; };
  last_ = RunGame("", 2);
  EXPECT_EQ(PlatformTest_LastMessageBox().count, 0) << last_.stderrText;
  EXPECT_EQ(preloaded.size(), 1u);
}

}  // namespace
}  // namespace narv
