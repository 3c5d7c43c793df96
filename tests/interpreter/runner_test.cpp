/*
 * Drives whole frames of the interpreter and checks what runs in each. A frame goes on through
 * commands until a wait, the end of the event or the step limit stops it. Children run before
 * their caller, and an idle main interpreter looks for a new event to start. Each call of Frame
 * sets the step counter back to 0 before RunFrame. Most lists use command 180, a wait of the given
 * number of frames, so that waitFrames shows both which event ran and how many frames have passed.
 */
#include <gtest/gtest.h>

#include "data/basic_data.h"
#include "data/database.h"
#include "fixture/common_event_writer.h"
#include "fixture/game_folder_writer.h"
#include "interpreter/dispatcher.h"
#include "interpreter/interpreter_fixture.h"
#include "interpreter/interpreter_host.h"
#include "state/game_state.h"
#include "platform/dx.h"

namespace narv {
namespace {

using test::InterpreterTest;

constexpr const char* kStepLimitText = "1フレームあたりの処理が500万回を越えました！ 無限ループに入った疑いがあります";

using RunnerTest = InterpreterTest;

TEST_F(RunnerTest, AnAutoStartCommonEventWaitsFrameByFrameAndEndsOnItsFrame) {
  test::TempDir dir;
  fixture::GameFolderWriter writer(dir.Path());
  fixture::CommonEventFile file;
  fixture::CommonEventSpec e;
  e.name = "opening";
  e.trigger = 0x21;             // auto start while the condition holds
  e.conditionVariable = 1;      // the literal 1...
  e.conditionValue = 1;         // ... equals 1: it always holds
  e.commands = fixture::CommandsFromLines(R"(
    180 180
    0
    0
    103 : the wait is over
    172
    101 : never reached)");
  // The empty first entry takes id 0, which makes the opening event id 1.
  file.events = {fixture::CommonEventSpec{}, e};
  ASSERT_TRUE(writer.Bytes("CommonEvent.dat", fixture::EncodeCommonEvents(file)));
  g_EditMarker = 20'000;
  ASSERT_EQ(LoadCommonEvents(writer.PathOf("CommonEvent.dat").string()), 1);
  ResetMain();
  ASSERT_EQ(main_.autoRunEvents.size(), 1u);

  Frame(main_);
  ASSERT_TRUE(main_.Running());
  EXPECT_EQ(main_.commonEventId, 1);
  EXPECT_EQ(main_.mapEventId, -1);
  EXPECT_EQ(main_.line, 1) << "past the wait";
  EXPECT_EQ(main_.waitFrames, 179) << "the first frame of the wait is the one it started on";
  // The count reaches 0 on frame 180, but the event does not move on in that frame: the next
  // command runs on frame 181.
  for (int frame = 2; frame <= 180; ++frame) {
    Frame(main_);
    ASSERT_EQ(main_.line, 1) << "frame " << frame;
    ASSERT_EQ(main_.waitFrames, 180 - frame) << "frame " << frame;
  }
  // Frame 181: blank lines, the comment and the exit run; the idle main
  // interpreter starts the event again at once, since its condition holds.
  Frame(main_);
  EXPECT_EQ(main_.line, 1);
  EXPECT_EQ(main_.waitFrames, 179) << "ended on frame 181 and started again there";
  EXPECT_EQ(g_CommandStepCounter, 6) << "five passes and commands to the exit, one to the next wait";
}

TEST_F(RunnerTest, AFrameOfMoreThanFiveMillionStepsIsReportedWithTheLocation) {
  // Six million blank lines and the end line give 6'000'001 commands, enough to pass the limit of
  // five million in one frame.
  CommonEvent& e = AddCommonEvent(0, "blank 6000000");
  ASSERT_EQ(e.commands.size(), 6'000'001u);
  // Called by map event 3 from its line 1.
  const auto call = [&]() -> EventInterpreter& {
    main_ = EventInterpreter();
    main_.isMain = 1;
    main_.mapEventId = 3;
    main_.StartOwnCommands(fixture::CommandsFromLines("0\n0\n-1"));
    main_.line = 2;
    EventInterpreter& child = main_.AddChild();
    child.mapEventId = 3;
    child.commonEventId = 0;
    // EXPECT and not ASSERT, as a failing ASSERT returns without a value and this lambda returns a
    // reference.
    EXPECT_TRUE(child.StartCommonEvent(0));
    return child;
  };

  struct Case {
    int64_t frameMicros;
    std::string slowText;
  };
  const Case cases[] = {{40'000, "1フレームの処理時間が 40 msになっています、1フレームの処理はなるべく16ms以下にしてください"},
                        {18'000, "1フレームの処理時間が 18 msになっています、1フレームの処理はなるべく16ms以下にしてください"},
                        {16'000, ""}};
  for (const Case& c : cases) {
    reports_.clear();
    EventInterpreter& child = call();
    // Sets the start of the frame back in time, so that 40'000 microseconds are reported as 40 ms.
    // At 16'000 the frame is just within the 16 ms the text asks for, and the text is empty.
    g_GameStateBlock.FrameStartMicros[0] = DxGetTickMicros() - c.frameMicros;
    Frame(main_);
    ASSERT_EQ(reports_.size(), 1u);
    const test::Report& r = reports_[0];
    EXPECT_TRUE(r.flushSaves);
    EXPECT_EQ(r.message, kStepLimitText);
    EXPECT_EQ(r.location, c.slowText);
    // In this report the location field carries the slow-frame text, and the place goes into the
    // detail. Only its start and its caller part are compared; the line where the limit struck
    // lies between them.
    EXPECT_EQ(r.detail.rfind("処理地点:【マップEv 3 コモンEv 0 行 ", 0), 0u) << r.detail;
    EXPECT_NE(r.detail.find("】       <=[ Ev3  line1 ]"), std::string::npos) << r.detail;
    EXPECT_EQ(child.waitFrames, 2) << "three frames of pause, one spent at once";
    EXPECT_TRUE(child.Running()) << "the run is not ended";
  }
  EventInterpreter& child = *main_.children.front();
  // Taken before the pause to show that the line does not move during it. More than four million
  // lines are done by now, so the rest fits into one frame under the limit.
  const int32_t stoppedAt = child.line;
  EXPECT_GT(stoppedAt, 4'000'000);
  // The pause, then the event goes on where it stopped.
  reports_.clear();
  // The two frames take waitFrames from 2 to 0 without running a command. The third frame finishes
  // the child and removes it, so the reference to it must not be used after that.
  Frame(main_);
  Frame(main_);
  EXPECT_EQ(child.line, stoppedAt);
  EXPECT_TRUE(reports_.empty());
  Frame(main_);
  EXPECT_TRUE(main_.children.empty()) << "it went on to the end of its list";
  EXPECT_FALSE(main_.Running()) << "and its caller to the end of its own";
}

TEST_F(RunnerTest, ACallerGoesOnInTheFrameItsCalleeEnds) {
  AddCommonEvent(4, "0\n0");
  main_.isMain = 1;
  main_.StartOwnCommands(fixture::CommandsFromLines("0\n180 7\n-1"));
  main_.line = 1;  // stands after the call
  EventInterpreter& child = main_.AddChild();
  ASSERT_TRUE(child.StartCommonEvent(4));
  // Both are set by hand to show that they are cleared to 0 once the child has ended. The source
  // 15'000'402 is self variable 2 of common event 4, the one called here.
  main_.returnTarget = 1'600'001;
  main_.returnSource = 15'000'402;
  Frame(main_);
  EXPECT_TRUE(main_.children.empty()) << "the ended child is removed";
  EXPECT_EQ(main_.returnTarget, 0);
  EXPECT_EQ(main_.returnSource, 0);
  EXPECT_EQ(main_.waitFrames, 6) << "the caller ran its wait in the same frame";
}

TEST_F(RunnerTest, WaitsHoldTheEventUntilTheyAreOver) {
  main_.isMain = 1;
  // Both commands run in the first frame: -5 does not hold the event, then 2 does and loses one
  // frame at once, which leaves 1.
  main_.StartOwnCommands(fixture::CommandsFromLines("180 -5\n180 2\n-1"));
  Frame(main_);
  EXPECT_EQ(main_.line, 2) << "a negative wait is none: the next command runs in the same frame";
  EXPECT_EQ(main_.waitFrames, 1);

  frameStep_ = 2;
  // Cleared by hand, as starting a new list is not relied on to drop the wait left over from the
  // old one. With a frame step of 2 the wait of 5 shows 3 after its first frame.
  main_.waitFrames = 0;
  main_.StartOwnCommands(fixture::CommandsFromLines("180 5\n0\n-1"));
  Frame(main_);
  EXPECT_EQ(main_.waitFrames, 3) << "each frame takes the frame step";

  struct Flag {
    const char* what;
    std::function<void()> raise, lower;
  };
  static bool s_keyPolled = false;
  // The download's ticket is held while the download runs; the interpreter
  // lets go of it itself once it ends.
  static bool s_downloadRuns = false;
  struct Waits : InterpreterGameHost {
    void PollKeyInput(EventInterpreter&) override { s_keyPolled = true; }
    bool DownloadWaitHolds(int32_t ticket) override { return s_downloadRuns && ticket == 7; }
  };
  static Waits s_waits;
  SetInterpreterGameHost(&s_waits);
  // Each entry raises one reason to hold the event and lowers it again. While it is raised the
  // line stays at 0; in the first frame after it is lowered the list runs to its end. For the
  // download only the host's answer changes back, and the ticket stays in downloadWait for the
  // interpreter to clear.
  const Flag flags[] = {
      {"message", [&] { main_.messageWait = 1; }, [&] { main_.messageWait = 0; }},
      {"download", [&] { main_.downloadWait = 7, s_downloadRuns = true; }, [&] { s_downloadRuns = false; }},
      {"key", [&] { main_.keyWait = 1; }, [&] { main_.keyWait = 0; }},
      {"just loaded", [&] { gameJustLoaded_ = 1; }, [&] { gameJustLoaded_ = 0; }},
      {"back to the title", [&] { g_GameStateBlock.RunState = 0; }, [&] { g_GameStateBlock.RunState = 1; }},
  };
  for (const Flag& f : flags) {
    main_.StartOwnCommands(fixture::CommandsFromLines("0\n0\n-1"));
    main_.waitFrames = 0;
    f.raise();
    Frame(main_);
    EXPECT_EQ(main_.line, 0) << f.what;
    f.lower();
    Frame(main_);
    EXPECT_FALSE(main_.Running()) << f.what;
  }
  EXPECT_TRUE(s_keyPolled);

  // Moves and scrolling are waited for while the map reports them.
  static bool s_moving = true;
  struct Moves : InterpreterMapHost {
    bool AnyForcedRoute() override { return s_moving; }
  };
  static Moves s_moves;
  SetInterpreterMapHost(&s_moves);
  main_.StartOwnCommands(fixture::CommandsFromLines("202\n0\n-1"));
  Frame(main_);
  EXPECT_EQ(main_.line, 1);
  EXPECT_EQ(main_.movesWait, 1);
  s_moving = false;
  Frame(main_);
  EXPECT_EQ(main_.movesWait, 0);
  EXPECT_FALSE(main_.Running());
}

TEST_F(RunnerTest, TheIdleMainInterpreterStartsTheReservedEventFirst) {
  AddCommonEvent(2, "180 10", 0x00);
  AddCommonEvent(5, "180 20", 0x21)  // auto start: 1 == 1
      .conditionVariable = 1;
  g_CommonEvents[5].conditionValue = 1;
  // Has to come after the events are added, since the reset is what collects the auto-start
  // events. Event 2 has trigger 0x00 and can start only through the reservation.
  ResetMain();
  static bool s_mapEventWaiting = true;
  struct RequestedEvent : InterpreterMapHost {
    bool StartRequestedMapEvent(EventInterpreter& in) override {
      if (!s_mapEventWaiting) return false;
      s_mapEventWaiting = false;
      in.Clear();
      in.mapEventId = 8;
      in.StartOwnCommands(fixture::CommandsFromLines("180 30\n-1"));
      return true;
    }
  };
  struct Map12 : InterpreterGameHost {
    int32_t CurrentMapId() override { return int32_t{12}; }
  };
  static RequestedEvent s_mapEvent;
  static Map12 s_map12;
  SetInterpreterMapHost(&s_mapEvent);
  SetInterpreterGameHost(&s_map12);
  // Set beforehand to tell the kinds of start apart: the reserved event leaves the 6 in place,
  // while the requested map event sets its own ID.
  main_.mapEventId = 6;
  g_ReservedCommonEvent = 2;
  Frame(main_);
  EXPECT_EQ(main_.commonEventId, 2);
  EXPECT_EQ(main_.mapEventId, 6) << "a reserved event keeps the map event it found";
  EXPECT_EQ(main_.selfMapId, 12);
  EXPECT_EQ(main_.waitFrames, 9);
  EXPECT_EQ(g_ReservedCommonEvent, -1);

  // Ends the event early rather than playing out its wait. The leftover waitFrames would hold back
  // the next start, so it is cleared too. The first wait of each event names it: 10, 20 or 30,
  // less the frame just spent.
  main_.EndEvent();
  main_.waitFrames = 0;
  Frame(main_);
  EXPECT_EQ(main_.mapEventId, 8) << "then the map event with a start request";
  EXPECT_EQ(main_.waitFrames, 29);

  main_.EndEvent();
  main_.waitFrames = 0;
  Frame(main_);
  EXPECT_EQ(main_.commonEventId, 5) << "then the automatically started common event";
  EXPECT_EQ(main_.mapEventId, -1);
  EXPECT_EQ(main_.waitFrames, 19);

  // The reservation stays at 2 for the main interpreter to take up later.
  EventInterpreter other;
  other.Reset(false);
  g_ReservedCommonEvent = 2;
  Frame(other);
  EXPECT_FALSE(other.Running()) << "only the main interpreter starts events";
  EXPECT_EQ(g_ReservedCommonEvent, 2);
}

TEST_F(RunnerTest, ADatabaseAccessErrorIsReportedOncePerPass) {
  main_.isMain = 1;
  main_.mapEventId = 4;
  main_.StartOwnCommands(fixture::CommandsFromLines("0\n180 3\n-1"));
  // Raised before the frame, as a failed database read would leave it. Two commands run in this
  // frame, yet there is one report, because the flag goes back to 0 with it. The -1 in the text is
  // the common event ID of a run that has none.
  g_DbAccessError = 1;
  Frame(main_);
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0].message, "Ev4 Common-1 Line1 DBの存在しない部分を読みに行こうとしました");
  EXPECT_EQ(g_DbAccessError, 0);
}

TEST_F(RunnerTest, ACommonEventListIsFoundAgainByIdEveryFrame) {
  AddCommonEvent(1, "180 1\n0\n0");
  EventInterpreter in;
  ASSERT_TRUE(in.StartCommonEvent(1));
  Frame(in);
  EXPECT_EQ(in.line, 1);
  // A reload grows the list: the run goes on in the list that stands at its
  // id now.
  ResizeCommonEvents(5000);
  g_CommonEvents[1].commands = fixture::CommandsFromLines("0\n180 9\n-1");
  Frame(in);
  EXPECT_EQ(in.commands, &g_CommonEvents[1].commands);
  EXPECT_EQ(in.line, 2);
  EXPECT_EQ(in.waitFrames, 8);
  // A list that no longer has the event ends the run.
  in.waitFrames = 0;
  // With the wait cleared, the next frame looks for the list at once and finds no event 1. It ends
  // the run instead of using the old pointer, and starting an id past the end returns false.
  g_CommonEvents.clear();
  Frame(in);
  EXPECT_FALSE(in.Running());
  EXPECT_FALSE(in.StartCommonEvent(3));
}

}  // namespace
}  // namespace narv
