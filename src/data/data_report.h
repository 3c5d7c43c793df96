// Where every subsystem's reports of game-data and event-command problems
// go. The shell installs its reporter (the box over the game) at start-up;
// tests install their own. Without one, reports are dropped and the gate
// counts as closed, so data-file problems go to message boxes.
#pragma once

#include <string>

namespace narv {

class ErrorReporter {
 public:
  virtual ~ErrorReporter() = default;
  virtual void Report(bool flushSaves, std::string message, std::string location, std::string detail);
  // Whether a report would be shown now.
  virtual bool GateOpen();
};
ErrorReporter& CurrentErrorReporter();
// Installs the reporter (null puts the default back); the caller keeps it
// alive while it is installed.
void SetErrorReporter(ErrorReporter* reporter);

// Logs a report, draws its box over the game and waits for the player.
// Dropped while the game is not running or a restart is pending; with
// flushSaves, pending save writes go to disk first.
void ReportError(bool flushSaves, std::string message, std::string location, std::string detail);

// Whether ReportError would show a report now: the game runs and no restart
// is pending.
bool ReportErrorGateOpen();

// The location text of the running event command, for reports made below
// the interpreter (database cells, variables). The interpreter installs its
// own; the default answers an empty location.
class EventLocationSource {
 public:
  virtual ~EventLocationSource() = default;
  virtual std::string Location();
};
EventLocationSource& CurrentEventLocationSource();
// Installs the source (null puts the default back); the caller keeps it
// alive while it is installed.
void SetEventLocationSource(EventLocationSource* source);
// The current source's location.
std::string CurrentEventLocation();

}  // namespace narv
