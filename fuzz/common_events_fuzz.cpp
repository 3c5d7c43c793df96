// Feeds arbitrary bytes to the common-event loader (every header form,
// version and section) and to the reader of ".common" files, then runs the
// loaded events for a frame. Nothing may crash, read out of bounds, leak or
// run outside a command list.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "data/basic_data.h"
#include "data/common_event.h"
#include "data/data_file.h"
#include "interpreter/dispatcher.h"
#include "interpreter/event_interpreter.h"
#include "state/game_state.h"
#include "quiet_reports.h"

namespace {
using narv::fuzz::Exited;

// Every loaded event runs one frame; pseudo-codes from the file and lists
// without their end must stay inside their lists.
void RunEveryEvent() {
  narv::ResetCommandTable();
  narv::g_GameStateBlock.RunState = 1;
  for (size_t i = 0; i < narv::g_CommonEvents.size() && i < 64; ++i) {
    narv::EventInterpreter in;
    in.StartCommonEvent(static_cast<int32_t>(i));
    narv::g_CommandStepCounter = narv::kCommandStepLimit - 10'000;
    in.RunFrame();
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  narv::fuzz::QuietReportsAndThrowOnExit();
  const std::vector<uint8_t> input(data, data + size);

  for (int editMarker : {0, 20'000}) {
    narv::g_EditMarker = editMarker;
    narv::g_CommonEvents.clear();
    try {
      narv::LoadCommonEventsBytes("fuzz-input-that-is-not-on-disk.dat", input);
    } catch (const Exited&) {
    }
    RunEveryEvent();
  }

  narv::ResizeCommonEvents(3);
  narv::ImportCommonEventBytes(input, size > 0 ? data[0] % 8 : 0);
  RunEveryEvent();

  narv::g_CommonEvents.clear();
  narv::ResetDataStreams();
  return 0;
}
