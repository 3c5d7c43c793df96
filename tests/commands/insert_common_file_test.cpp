// The insert-common-file command: calls by name, and ".common" files
// imported behind the common events on first use.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "commands/command_fixture.h"
#include "commands/families.h"
#include "data/common_event.h"
#include "data/game_database.h"
#include "fixture/game_folder_writer.h"
#include "interpreter/variable_store.h"
#include "platform/services.h"
#include "support/hand_bytes.h"

namespace narv {
namespace {

using test::CommandTest;
using test::Var;

// ---- ".common" files laid out by hand -------------------------------------

struct HandEvent {
  std::string name;
  std::vector<std::vector<int32_t>> commands;  // arguments, code first; no texts
  int32_t returnSlot = -1;                     // -1: the record ends after its first section
  bool damaged = false;                        // a marker of 0 after the first section
};

struct Bytes : test::HandBytes {
  // A command: argument count, arguments, indent, text count, no route.
  void Command(const std::vector<int32_t>& args) {
    U8(static_cast<uint8_t>(args.size()));
    for (int32_t a : args) I32(a);
    U8(0), U8(0), U8(0);
  }
};

// The magic, the count and the records, each as the editor exports it.
std::vector<uint8_t> CommonFile(int32_t magic, int32_t count, const std::vector<HandEvent>& events) {
  Bytes b;
  b.I32(magic);
  b.I32(count);
  for (const HandEvent& e : events) {
    b.U8(1);                                     // start marker
    b.I32(0), b.U8(0), b.I32(2'000'000), b.I32(0), b.U8(0), b.U8(0);  // id .. setting B
    b.Text32(e.name);
    b.I32(static_cast<int32_t>(e.commands.size()) + 1);
    for (const auto& c : e.commands) b.Command(c);
    b.Command({0});                              // becomes the end of the list
    b.I32(0);                                    // no byte list C, so no text D
    if (e.damaged) {
      b.U8(0);
      continue;
    }
    if (e.returnSlot == -1) {
      b.U8(0x8E);
      continue;
    }
    b.U8(0x8F);
    for (int i = 0; i < 5; ++i) b.I32(0);        // section 2: five empty lists
    b.U8(0x90);
    b.I32(0);                                    // section 3: number K, 100 texts
    for (int i = 0; i < 100; ++i) b.Text32("");
    b.U8(0x91);
    b.Text32("");                                // section 4: text L
    b.U8(0x92);
    b.Text32("");                                // section 5: text M, the return slot
    b.I32(e.returnSlot);
    b.U8(0x92);
  }
  return std::move(b.b);
}

constexpr int32_t kUtf8Magic = 0x030C386D;

// V[1] += 1: which event ran how often shows in the variables.
std::vector<int32_t> Count(int n) { return {121, Var(n), 1, 0, 0x100}; }

// Three events: "Adder" counts in V[1], "Second" in V[2], "Third" in V[3].
const std::vector<HandEvent> kThree = {{"Adder", {Count(1)}}, {"Second", {Count(2)}}, {"Third", {Count(3)}}};

class InsertCommonFileTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    commands::RegisterSpecialCommands();
    ASSERT_TRUE(getcwd(oldCwd_, sizeof oldCwd_));
    ASSERT_EQ(::chdir(dir_.Str().c_str()), 0);
    SvcSetExeFolder(dir_.Str());
    ASSERT_TRUE(game_.Bytes("Events/three.common", CommonFile(kUtf8Magic, 3, kThree)));
    // The game's own 40 common events; event 0 is the caller.
    ResizeCommonEvents(40);
    g_VariableStore = VariableStore();
  }
  void TearDown() override {
    SvcSetExeFolder("");
    if (::chdir(oldCwd_) != 0) ADD_FAILURE() << "cannot go back to " << oldCwd_;
    CommandTest::TearDown();
  }
  std::vector<std::string> Messages() const {
    std::vector<std::string> m;
    for (const auto& r : reports_) m.push_back(r.message);
    return m;
  }

  test::TempDir dir_;
  fixture::GameFolderWriter game_{dir_.Path()};
  char oldCwd_[4096] = {};
};

TEST_F(InsertCommonFileTest, AFileIsImportedOnceBehindTheCommonEventsAndItsFirstEventCalled) {
  RunCommon("300 0 0 : Events/three.common\n300 0 0 : Events/three.common");
  ASSERT_EQ(g_CommonEvents.size(), 43u);
  EXPECT_EQ(g_CommonEvents[40].name, "Adder");
  EXPECT_EQ(g_CommonEvents[42].id, 42);
  EXPECT_EQ(V(1), 2) << "both calls ran event 40";
  EXPECT_EQ(V(2) + V(3), 0);
  ASSERT_EQ(g_ImportedCommonFiles.count("Events/three.common"), 1u);
  EXPECT_EQ(g_ImportedCommonFiles["Events/three.common"], 40);
  EXPECT_EQ(g_CommonEventNameIndex["Second"], 41);
  EXPECT_EQ(g_CommonEventNameIndex["Third"], 42);
  // Each added event has self variables of its own.
  EXPECT_EQ(g_VariableStore.CommonSelfInts.size(), 43u);
  g_VariableStore.WriteInt(15'004'299, 5);
  EXPECT_EQ(g_VariableStore.ReadInt(15'004'299), 5);
  EXPECT_TRUE(reports_.empty()) << Messages().front();

  // The imported events are called by their names from then on.
  RunCommon("300 0 0 : Third");
  EXPECT_EQ(V(3), 1);
  EXPECT_EQ(g_CommonEvents.size(), 43u);
}

TEST_F(InsertCommonFileTest, ArgumentsGoToTheCalleeAndItsValueComesBack) {
  // Event 40 hands back self variable 2, the sum of its two int arguments.
  ASSERT_TRUE(game_.Bytes("sum.common",
                          CommonFile(kUtf8Magic, 1, {{"Sum", {{121, 1'600'002, 1'600'000, 1'600'001, 0}}, 2}})));
  g_VariableStore.WriteString(3'000'000, nullptr, "abc");
  // Two ints (7, 8), string 0 from text 1, string 1 from the variable in
  // argument 6, the value wanted into argument 7.
  const int32_t w = 2 | 2 << 4 | 1 << 12 | 1 << 24;
  RunCommon("300 0 " + std::to_string(w) + " 7 8 0 3000000 2000003 : sum.common | hi");
  EXPECT_EQ(V(3), 15);
  EXPECT_EQ(g_VariableStore.ReadString(15'004'005), "hi");
  EXPECT_EQ(g_VariableStore.ReadString(15'004'006), "abc");
  EXPECT_TRUE(reports_.empty()) << Messages().front();
}

TEST_F(InsertCommonFileTest, NamesThatNameNothingAndFilesThatHoldNothingCallNothing) {
  test::TempDir outside;
  fixture::GameFolderWriter away(outside.Path());
  ASSERT_TRUE(away.Bytes("x.common", CommonFile(kUtf8Magic, 3, kThree)));
  ASSERT_TRUE(game_.Bytes("wrong.common", CommonFile(0x030C386E, 3, kThree)));
  ASSERT_TRUE(game_.Bytes("empty.common", CommonFile(kUtf8Magic, 0, {})));
  ASSERT_TRUE(game_.Bytes("short.common", {0x6D, 0x38, 0x0C}));
  ASSERT_TRUE(game_.Bytes("toomany.common", CommonFile(kUtf8Magic, 1'000'000, kThree)));
  std::filesystem::create_directory_symlink(outside.Path(), dir_.Path() / "link");
  struct Case {
    std::string name;
    bool refusedAsOutside;
  };
  const Case cases[] = {
      {"NoSuchEvent", false},     {"missing.common", false}, {"wrong.common", false},
      {"empty.common", false},    {"short.common", false},   {"toomany.common", false},
      {"../x.common", true},      {(outside.Path() / "x.common").string(), true},
      {"link/x.common", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reports_.clear();
    RunCommon("300 0 0 : " + c.name + "\n" + test::VarOp(Var(9), 1, 0, 1, 0));
    EXPECT_EQ(g_CommonEvents.size(), 40u);
    EXPECT_TRUE(g_ImportedCommonFiles.empty());
    EXPECT_EQ(V(1), 0);
    EXPECT_EQ(g_VariableStore.CommonSelfInts.size(), 40u);
    if (c.refusedAsOutside) {
      ASSERT_EQ(reports_.size(), 1u);
      EXPECT_EQ(reports_[0].message, "エラー：ゲームフォルダ外部にはファイル出力/読込はできません([./]も使えません)");
      EXPECT_EQ(reports_[0].location, c.name);
      EXPECT_NE(reports_[0].detail.find("処理地点"), std::string::npos) << reports_[0].detail;
    } else {
      EXPECT_TRUE(reports_.empty()) << Messages().front();
    }
  }
  EXPECT_EQ(V(9), static_cast<int32_t>(std::size(cases))) << "the caller went on every time";
}

TEST_F(InsertCommonFileTest, AnImportThatMeetsADamagedRecordKeepsTheRecordsBeforeIt) {
  ASSERT_TRUE(game_.Bytes("cut.common",
                          CommonFile(kUtf8Magic, 3, {{"Good", {Count(1)}}, {"Bad", {Count(2)}, -1, true}})));
  RunCommon("300 0 0 : cut.common\n300 0 0 : Bad");
  ASSERT_EQ(g_CommonEvents.size(), 41u);
  EXPECT_EQ(g_CommonEvents[40].name, "Good");
  EXPECT_EQ(V(1), 1);
  EXPECT_EQ(V(2), 0);
  EXPECT_EQ(g_CommonEventNameIndex.count("Bad"), 0u);
}

TEST_F(InsertCommonFileTest, OnlyTheMainInterpreterImportsAndTestPlayIsToldEachTime) {
  // A parallel common event (not the main interpreter) reports and calls nothing.
  AddCommonEvent(0, "300 0 0 : Events/three.common");
  main_.StartCommonEvent(0);
  main_.commonEventId = 0;
  main_.isMain = 0;
  main_.parallelRun = 1;
  Frame(main_);
  EXPECT_EQ(g_CommonEvents.size(), 40u);
  EXPECT_EQ(V(1), 0);
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0].message, "【エラー】並列イベント中では.commonファイルの読み込みはできません。");
  EXPECT_NE(reports_[0].location.find("処理地点"), std::string::npos) << reports_[0].location;

  // In test play the main interpreter is told at every run, and still calls.
  reports_.clear();
  testPlay_ = 1;
  RunCommon("300 0 0 : Events/three.common\n300 0 0 : Events/three.common\n300 0 0 : Adder");
  EXPECT_EQ(V(1), 3);
  ASSERT_EQ(reports_.size(), 2u) << "a call by name is no file";
  for (const auto& r : reports_) {
    EXPECT_EQ(r.message, "【テストプレイ専用メッセージ】.commonファイル読み込み機能は2.00でサポート対象外になりました。");
    EXPECT_EQ(r.location, "正常動作は保証できませんのでご了承ください");
    EXPECT_NE(r.detail.find("処理地点"), std::string::npos) << r.detail;
  }
}

TEST_F(InsertCommonFileTest, ACallAboveDepth500IsReportedAndStillRuns) {
  AddCommonEvent(0, "300 0 0 : Events/three.common");
  main_.isMain = 1;
  main_.StartCommonEvent(0);
  main_.commonEventId = 0;
  main_.callDepth = 501;
  g_CommandStepCounter = 0;
  main_.ExecuteCommands();
  ASSERT_EQ(main_.children.size(), 1u);
  EXPECT_EQ(main_.children[0]->callDepth, 502);
  EXPECT_EQ(main_.children[0]->commonEventId, 40);
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0].message, "コモン挿入：500階層以上呼び出そうとしています！処理を見直してください。");
}

TEST_F(InsertCommonFileTest, AReturnIntoAMapEventsSelfVariableWithoutOneIsReportedAndTheCalleeRuns) {
  ASSERT_TRUE(game_.Bytes("ret.common", CommonFile(kUtf8Magic, 1, {{"Ret", {Count(1)}, 0}})));
  RunCommon("300 0 " + std::to_string(1 << 24) + " 1100003 : ret.common");
  EXPECT_EQ(V(1), 1);
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0].message, "マップEvのセルフ変数に格納しようとしましたが、呼出元マップEvがありませんでした => 1100003");
  EXPECT_EQ(main_.returnTarget, 0);
}

TEST_F(InsertCommonFileTest, TheCallersHigherUpGoOnInTheirListsAfterTheListGrew) {
  // Event 0 calls event 1, whose insert grows the list past its capacity;
  // both go on with their next commands afterwards.
  g_CommonEvents.shrink_to_fit();
  AddCommonEvent(1, "300 0 0 : Events/three.common\n" + test::VarOp(Var(5), 1, 0, 1, 0));
  RunCommon("210 500001 0\n" + test::VarOp(Var(6), 1, 0, 1, 0) + "\n210 500001 0\n" +
            test::VarOp(Var(6), 1, 0, 1, 0));
  EXPECT_EQ(V(1), 2);
  EXPECT_EQ(V(5), 2);
  EXPECT_EQ(V(6), 2);
  EXPECT_EQ(g_CommonEvents.size(), 43u);

  // A reserved event runs its own copy; after an insert it goes on in the
  // list itself, at the same line.
  AddCommonEvent(2, "300 0 0 : Events/three.common\n" + test::VarOp(Var(7), 1, 0, 1, 0));
  main_ = EventInterpreter();
  main_.isMain = 1;
  main_.commonEventId = 2;
  main_.StartOwnCommands(g_CommonEvents[2].commands);
  for (int f = 0; f < 5 && main_.Running(); ++f) Frame(main_);
  EXPECT_EQ(V(1), 3);
  EXPECT_EQ(V(7), 1);
  EXPECT_TRUE(reports_.empty()) << Messages().front();
}

TEST_F(InsertCommonFileTest, ImportedEventsThatAReadOfTheCommonEventsDroppedAreImportedAgain) {
  ASSERT_TRUE(game_.Bytes("other.common", CommonFile(kUtf8Magic, 1, {{"Other", {Count(4)}}})));
  RunCommon("300 0 0 : Events/three.common");
  ASSERT_EQ(g_CommonEvents.size(), 43u);
  // A restart after a save was loaded reads the game's own events again;
  // the import table and the name index still name the dropped ones.
  ResizeCommonEvents(40);
  RunCommon("300 0 0 : Second\n300 0 0 : other.common\n300 0 0 : Adder\n300 0 0 : Events/three.common");
  EXPECT_EQ(V(2), 0) << "a dropped event is not called by its name";
  EXPECT_EQ(V(4), 1) << "nor does its name reach the event now in its place";
  EXPECT_EQ(g_ImportedCommonFiles["other.common"], 40);
  EXPECT_EQ(g_ImportedCommonFiles["Events/three.common"], 41);
  EXPECT_EQ(V(1), 2) << "the file was imported again and its first event called";
  ASSERT_EQ(g_CommonEvents.size(), 44u);
  EXPECT_EQ(g_CommonEventNameIndex["Third"], 43);
}

}  // namespace
}  // namespace narv
