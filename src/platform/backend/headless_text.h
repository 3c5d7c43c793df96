#pragma once

#include <string>

namespace narv::platform {

// CR and LF written as the two characters "\r" and "\n", so one message
// stays one line.
std::string EscapeLine(const char* text);
// Writes the line and a line feed to standard error at once.
void WriteHeadlessLine(const std::string& line);
// A message box's line, "box: TITLE: TEXT", the same with a window or
// without.
void WriteBoxLine(const char* caption, const char* text);

}  // namespace narv::platform
