/*
 * Checks the text that tells where an event is being processed. It is built from the running
 * interpreter and the parents above it, or from the globals of the last run when no interpreter is
 * set. The globals are reset before and after each test, because the interpreters pointed to are
 * locals of the test.
 */
#include "interpreter/event_location.h"

#include <gtest/gtest.h>

#include "catalogue/message_catalogue.h"
#include "interpreter/event_interpreter.h"

namespace narv {
namespace {

class EventLocationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetInterpreterGlobals();
    g_MessageLanguage = 0;
  }
  void TearDown() override { ResetInterpreterGlobals(); }
};

TEST_F(EventLocationTest, NamesTheRunningInterpreter) {
  EventInterpreter mapEvent;
  mapEvent.mapEventId = 3;
  mapEvent.line = 5;
  g_RunningInterpreter = &mapEvent;
  EXPECT_EQ(FormatEventLocation(), "処理地点:【マップEv 3 行 5 】");

  EventInterpreter none;
  none.line = 0;
  g_RunningInterpreter = &none;
  EXPECT_EQ(FormatEventLocation(), "処理地点:【行 0 】") << "neither id: the line part follows the opening";
}

TEST_F(EventLocationTest, ACalledEventAddsItsCallersOnOneLine) {
  EventInterpreter top;
  top.mapEventId = 3;
  top.line = 8;
  // A caller stands on the line after its call, so callers are printed one line lower: 8 becomes
  // line7 and 2 becomes line1. The running interpreter's own line is printed as it is. The chain
  // runs from the nearest caller outwards.
  EventInterpreter& child = top.AddChild();
  child.mapEventId = 3;  // a called common event keeps its caller's map event
  child.commonEventId = 12;
  child.line = 2;
  EventInterpreter& grandchild = child.AddChild();
  grandchild.commonEventId = 40;
  grandchild.line = 6;

  g_RunningInterpreter = &child;
  EXPECT_EQ(FormatEventLocation(), "処理地点:【マップEv 3 コモンEv 12 行 2 】       <=[ Ev3  line7 ]");
  g_RunningInterpreter = &grandchild;
  EXPECT_EQ(FormatEventLocation(),
            "処理地点:【コモンEv 40 行 6 】       <=[ Ev3 Common12 line1 <- Ev3  line7 ]");
}

TEST_F(EventLocationTest, WithoutAnInterpreterTheLastRunIsNamed) {
  g_RunningMapEventId = -1;
  g_RunningCommonEventId = 7;
  g_RunningLine = 11;
  EXPECT_EQ(FormatEventLocation(), "処理地点:【コモンEv 7 行 11 】");
}

TEST_F(EventLocationTest, EnglishTextsComeFromTheCatalogue) {
  g_MessageLanguage = 1;
  g_RunningMapEventId = 2;
  g_RunningCommonEventId = -1;
  g_RunningLine = 4;
  const std::string text = FormatEventLocation();
  EXPECT_EQ(text.find("処理地点"), std::string::npos) << text;
  EXPECT_NE(text.find('2'), std::string::npos);
  EXPECT_NE(text.find('4'), std::string::npos);
}

}  // namespace
}  // namespace narv
