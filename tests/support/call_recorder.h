// Records the calls that subsystems without code yet note, while it lives.
#pragma once

#include <string>
#include <vector>

#include "data/call_trace.h"

namespace narv::test {

class CallRecorder {
 public:
  CallRecorder() {
    Calls().clear();
    g_CallTrace.hook = &Record;
  }
  ~CallRecorder() {
    g_CallTrace.hook = nullptr;
    Calls().clear();
  }
  CallRecorder(const CallRecorder&) = delete;
  CallRecorder& operator=(const CallRecorder&) = delete;

  std::vector<std::string>& calls() { return Calls(); }
  void clear() { Calls().clear(); }

 private:
  static std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
  }
  static void Record(const std::string& call) { Calls().push_back(call); }
};

}  // namespace narv::test
