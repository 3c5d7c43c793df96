// Subsystems that do no work yet report each call to a hook, so a test can
// check the order in which one frame calls them before their code exists.
// Without an installed hook a note costs one test of a pointer.
#pragma once

#include <string>

namespace narv {

using CallHook = void (*)(const std::string& call);

struct CallTrace {
  CallHook hook = nullptr;

  void Note(const char* name) const {
    if (hook) hook(name);
  }
  // Notes "name(a,b)".
  void Note(const char* name, int a, int b) const {
    if (hook) hook(std::string(name) + "(" + std::to_string(a) + "," + std::to_string(b) + ")");
  }
};

inline CallTrace g_CallTrace;

}  // namespace narv
