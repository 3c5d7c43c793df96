#include "interpreter/event_interpreter.h"

#include "data/call_trace.h"
#include "interpreter/variable_store.h"

namespace narv {

int32_t g_CommandStepCounter = 0;

void ResetInterpreterGlobals() {
  g_CommandStepCounter = 0;
  g_RunningMapEventId = -1;
  g_RunningCommonEventId = -1;
  g_RunningLine = 0;
  g_RunningInterpreter = nullptr;
  g_VariableStore = VariableStore();
}

EventInterpreter::EventInterpreter(const EventInterpreter& other) { *this = other; }

void EventInterpreter::CopyOwnFields(const EventInterpreter& other) {
  line = other.line;
  mapEventId = other.mapEventId;
  commonEventId = other.commonEventId;
  selfMapId = other.selfMapId;
  commands = other.commands;
  branchSlots = other.branchSlots;
}

EventInterpreter& EventInterpreter::operator=(const EventInterpreter& other) {
  if (this == &other) return *this;
  CopyOwnFields(other);
  parent = nullptr;
  children.clear();
  for (const auto& c : other.children) {
    auto copy = std::make_unique<EventInterpreter>(*c);
    copy->parent = this;
    children.push_back(std::move(copy));
  }
  return *this;
}

EventInterpreter::EventInterpreter(EventInterpreter&& other) noexcept { *this = std::move(other); }

// Children point back at their parent, so a moved interpreter re-points them.
EventInterpreter& EventInterpreter::operator=(EventInterpreter&& other) noexcept {
  if (this == &other) return *this;
  CopyOwnFields(other);
  parent = other.parent;
  children = std::move(other.children);
  for (auto& c : children) c->parent = this;
  return *this;
}

void EventInterpreter::Reset(int) {
  line = 0;
  children.clear();
}

void EventInterpreter::Clear() {
  line = 0;
  mapEventId = -1;
  commonEventId = -1;
  selfMapId = -1;
  commands = nullptr;
  branchSlots.fill(0);
  children.clear();
}

void EventInterpreter::RunFrame() { g_CallTrace.Note("EventInterpreter::RunFrame"); }

EventInterpreter& EventInterpreter::AddChild() {
  children.push_back(std::make_unique<EventInterpreter>());
  children.back()->parent = this;
  return *children.back();
}

}  // namespace narv
