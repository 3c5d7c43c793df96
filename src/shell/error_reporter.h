// The one place through which game-data and event-command problems are
// reported while the game runs. A report never ends the program.
#pragma once

#include <string>

#include "data/data_report.h"
#include "interpreter/event_location.h"

namespace narv {

// Makes ShowErrorReport the reporter behind ReportError.
void InstallErrorReporter();

// The reporter: logs the report, draws its box over the game and waits until
// the player dismisses it. Dropped while a restart is pending or the game is
// not running; with flushSaves, pending save writes go to disk first.
void ShowErrorReport(bool flushSaves, std::string message, std::string location, std::string detail);
bool ErrorReportGateOpen();

// The reporter's wait: polls input until the decide button or the left
// mouse button is newly pressed, or one of them has been held for more than
// ten polls, or F11 or F12 is held (which runs the hot keys once). False when
// the window closed meanwhile.
bool WaitForReportDismissal();

// The steps every modal wait shares: two message pumps per step, true when
// the window went; and the end of the run once it has.
bool PumpTwice();
void EndBecauseTheWindowIsGone();

// Tells the platform that a modal screen waits for the player while it
// lives, so a headless run whose script has nothing more for it can end it.
class ModalWait {
 public:
  explicit ModalWait(const char* name);
  ~ModalWait();
  ModalWait(const ModalWait&) = delete;
  ModalWait& operator=(const ModalWait&) = delete;
};

}  // namespace narv
