// Transitions, the screen freeze and the screen tone with its flash.
#include <algorithm>
#include <array>
#include <cstdint>

#include "commands/command_operands.h"
#include "commands/families.h"
#include "interpreter/event_interpreter.h"
#include "screen/screen_effects.h"
#include "screen/transitions.h"
#include "state/game_state.h"
#include "state/run_requests.h"

namespace narv::commands {
namespace {
namespace Code = EventCommandCode;

bool SetTransition(EventInterpreter& in) {
  const EventCommand* c = in.currentCommand;
  if (!c) return true;
  const int32_t frames = c->arguments.size() >= 4 ? in.ReadInt(Arg(*c, 3)) : (Arg(*c, 2) & 0xFFFF);
  RememberTransitionSetting(Arg(*c, 1), frames, static_cast<uint8_t>((Arg(*c, 2) >> 16) & 1));
  const SystemState& s = g_SystemState;
  SetTransitionImage(g_GameStateBlock.transition, s.TransitionSettingIndex, s.TransitionSettingFrames, s.TransitionSettingWait);
  return true;
}

// Waits while a window is shown or a transition runs; then the last drawn
// frame is held until the transition starts.
bool PrepareTransition(EventInterpreter&) {
  const GameStateBlock& b = g_GameStateBlock;
  if (b.message.WindowOpen || b.transition.TransitionActive) return false;
  HoldTransitionScreen(g_GameStateBlock.transition);
  return true;
}

bool RunTransition(EventInterpreter&) { return ExecuteTransition(); }

bool FreezeScreen(EventInterpreter&) {
  FreezeMapScene();
  FreezeScreen(g_GameStateBlock.transition);
  return true;
}

bool UnfreezeScreen(EventInterpreter&) {
  ResumeMapScene();
  return true;
}

// A percentage (100 unchanged) as a tone offset, `base` added: 0 and 200
// give -255 and 255, and a percentage outside them scales on. Only the 16
// bits the tone and the flash keep bound it.
int16_t ToneValue(int32_t percent, int32_t base) {
  const int64_t v = (static_cast<int64_t>(percent) - 100) * 255 / 100 + base;
  return static_cast<int16_t>(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX));
}

bool ChangeScreenTone(EventInterpreter& in) {
  const EventCommand* c = in.currentCommand;
  if (!c) return true;
  const int32_t word = Arg(*c, 1);
  const int32_t frames = in.ReadInt(Arg(*c, 2));
  std::array<int32_t, 3> percent{word & 255, (word >> 8) & 255, (word >> 16) & 255};
  if (c->arguments.size() >= 6) percent = {in.ReadInt(Arg(*c, 3)), in.ReadInt(Arg(*c, 4)), in.ReadInt(Arg(*c, 5))};
  // The counters are 16-bit: a longer change is cut to the longest they hold.
  const auto length = static_cast<int16_t>(std::clamp<int64_t>(int64_t{frames} + 1, INT16_MIN, INT16_MAX));
  const bool flash = (word & (1 << 24)) != 0;
  std::array<int16_t, 3> values{};
  for (size_t i = 0; i < 3; ++i) values[i] = ToneValue(percent[i], flash ? 255 : 0);
  if (flash) {
    StartFlash(g_SystemState.effects, values, length);
  } else {
    StartToneChange(g_SystemState.effects, values, length);
  }
  return true;
}
}  // namespace

bool ExecuteTransition() {
  const GameStateBlock& b = g_GameStateBlock;
  // Without a prepared screen the transition starts from the frame shown now.
  if (!b.transition.TransitionScreenHeld && !b.message.WindowOpen) {
    if (b.transition.TransitionActive) return false;
    HoldTransitionScreen(g_GameStateBlock.transition);
  }
  if (b.transition.TransitionActive) return false;
  StartTransition(g_GameStateBlock.transition);
  return true;
}

void RegisterScreenCommands() {
  RegisterFamily({
      {Code::TransitionSetting, &SetTransition, CommandExit::kYield},
      {Code::PrepareTransition, &PrepareTransition, CommandExit::kResult},
      {Code::ExecuteTransition, &RunTransition, CommandExit::kResult},
      {Code::FreezeScreen, &FreezeScreen, CommandExit::kYield},
      {Code::UnfreezeScreen, &UnfreezeScreen, CommandExit::kYield},
      {Code::ScreenTone, &ChangeScreenTone, CommandExit::kResult},
  });
}

}  // namespace narv::commands
