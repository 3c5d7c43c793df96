/*
 * Shows message boxes and reports, and tracks nested modal waits, all through the shared platform
 * state. A box is first recorded and written to standard error, then passed to the backend if the
 * platform is running, or to a windowed box if it is not and the environment is not headless.
 * Reports are written only in headless runs.
 */
#include <cstdio>
#include <string>

#include "platform/state/backend_interface.h"
#include "platform/services.h"
#include "platform/backend/headless_text.h"
#include "platform/state/state.h"

namespace narv::platform {

int ShowWindowedMessageBox(const char* text, const char* caption, int buttons);

// Keeps a message on one line of output: a real line break becomes the two characters \n. Null
// gives an empty string.
std::string EscapeLine(const char* text) {
  std::string out;
  if (!text) return out;
  for (const char* p = text; *p; ++p) {
    if (*p == '\r') out += "\\r";
    else if (*p == '\n') out += "\\n";
    else out += *p;
  }
  return out;
}

void WriteHeadlessLine(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

void WriteBoxLine(const char* caption, const char* text) {
  WriteHeadlessLine("box: " + EscapeLine(caption) + ": " + EscapeLine(text));
}

}  // namespace narv::platform

using namespace narv::platform;

int SvcMessageBox(void*, const char* text, const char* caption, int buttons) noexcept {
  try {
    auto& s = State();
    s.lastBox.caption = caption ? caption : "";
    s.lastBox.text = text ? text : "";
    s.lastBox.buttons = buttons;
    ++s.lastBox.count;
    // Every box is also a line on standard error, for a player who started
    // the game from a terminal; headless, the line is all there is.
    WriteBoxLine(caption, text);
    int answer = -1;
    if (s.started && s.backend) answer = s.backend->MessageBox(text, caption, buttons);
    else if (!WantHeadless(s.env)) answer = ShowWindowedMessageBox(text, caption, buttons);
    // Zero or less, including the -1 left when nothing could be shown, becomes kSvcOk, so a
    // headless caller carries on as if OK was pressed.
    return answer > 0 ? answer : kSvcOk;
  } catch (...) {
    return kSvcOk;
  }
}

void SvcSetMessageLanguageJapanese(bool japanese) noexcept { SetMessagesJapanese(japanese); }

int SvcShowReport(const char* text1, const char* text2, const char* text3) noexcept {
  try {
    auto& s = State();
    const bool headless = s.started ? s.headless : WantHeadless(s.env);
    // 0 tells the caller that the report was not written here.
    if (!headless) return 0;
    WriteHeadlessLine("report: " + EscapeLine(text1) + " | " + EscapeLine(text2) + " | " + EscapeLine(text3));
    return 1;
  } catch (...) {
    return 1;
  }
}

void SvcModalWaitBegins(const char* name) noexcept {
  try {
    auto& s = State();
    // Waits nest, so names are kept as a stack and SvcModalWaitEnds removes the innermost.
    s.modalWaits.emplace_back(name ? name : "");
    s.modalInputAtMicros = s.clock.Micros();
  } catch (...) {
  }
}

void SvcModalWaitEnds() noexcept {
  auto& s = State();
  if (!s.modalWaits.empty()) s.modalWaits.pop_back();
  // The wait around it starts its count again.
  s.modalInputAtMicros = s.clock.Micros();
}
