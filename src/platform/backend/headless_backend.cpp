#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/backend/backend.h"
#include "platform/services.h"
#include "platform/backend/headless_text.h"
#include "platform/state/state.h"
#include "platform/input/input_script.h"

namespace narv::platform {
namespace {
// Nobody is there to answer a modal wait of a headless run but its script:
// once the script has nothing left for the wait and the bound has passed
// without input or a frame, the wait would last for ever.
void EndAWaitWithNothingToComeFor(PlatformState& s, const InputScript& script) {
  if (s.modalWaits.empty() || s.closed || script.HasMoreForThisFrame(s)) return;
  const int64_t quietSince = std::max(s.modalInputAtMicros, s.presentedAtMicros);
  if (s.clock.Micros() - quietSince < int64_t{kSvcHeadlessWaitBoundMs} * 1000) return;
  s.abandonedWait = s.modalWaits.back();
  WriteHeadlessLine("wait: " + s.abandonedWait + " still waited after " +
                    std::to_string(kSvcHeadlessWaitBoundMs / 1000) + " s" +
                    (s.clock.IsVirtual() ? " of virtual time" : "") +
                    " with no scripted input left for it; the run ends");
  s.closed = true;
}

class HeadlessBackend final : public Backend {
 public:
  bool Open(PlatformState&) override { return true; }
  void Close() override {}
  void Present(PlatformState&, const PixelBuffer&) override {}
  void Pump(PlatformState& s) override {
    InputScript& script = ActiveInputScript();
    if (script.ApplyDue(s)) s.modalInputAtMicros = s.clock.Micros();
    EndAWaitWithNothingToComeFor(s, script);
  }
  void WindowChanged(PlatformState&, WindowChange) override {}
  bool Headless() const override { return true; }
  // The box's line is all it shows; it is answered at once.
  int MessageBox(const char*, const char*, int) override { return kSvcOk; }
};
}  // namespace

std::unique_ptr<Backend> MakeHeadlessBackend() { return std::make_unique<HeadlessBackend>(); }

}  // namespace narv::platform
