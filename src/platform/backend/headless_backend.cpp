#include <cstdio>

#include "platform/backend/backend.h"
#include "platform/services/headless_text.h"
#include "platform/state/state.h"
#include "platform/testing/input_script.h"

namespace narv::platform {
namespace {
class HeadlessBackend final : public Backend {
 public:
  bool Open(PlatformState&) override { return true; }
  void Close() override {}
  void Present(PlatformState&, const PixelBuffer&) override {}
  void Pump(PlatformState& s) override { ActiveInputScript().ApplyDue(s); }
  void WindowChanged(PlatformState&, WindowChange) override {}
  bool Headless() const override { return true; }
  int MessageBox(const char* text, const char* caption, int) override {
    WriteHeadlessLine("box: " + EscapeLine(caption) + ": " + EscapeLine(text));
    return 1;
  }
};
}  // namespace

std::unique_ptr<Backend> MakeHeadlessBackend() { return std::make_unique<HeadlessBackend>(); }

}  // namespace narv::platform
