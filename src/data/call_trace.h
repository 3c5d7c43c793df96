// Subsystems that do no work yet note each call here while a test has the
// trace switched on, so the order in which one frame calls them can be
// checked before their code exists.
#pragma once

#include <string>
#include <vector>

namespace narv {

struct CallTrace {
  bool enabled = false;
  std::vector<std::string> calls;

  void Note(const char* name) {
    if (enabled) calls.emplace_back(name);
  }
};

inline CallTrace g_CallTrace;

}  // namespace narv
