// Feeds arbitrary message texts to the control-code tokenizer and the
// expansion in both modes, and the prepared texts that come out (and the
// input itself, as a stored text) to the walks over prepared texts. Nothing
// may crash, read out of bounds, hang or grow past the expansion's limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "data/data_report.h"
#include "data/database.h"
#include "interpreter/variable_store.h"
#include "message/control_escape.h"
#include "message/control_expansion.h"
#include "message/control_tokenizer.h"
#include "state/run_settings.h"

namespace {

// Drops every report; the gate stands open.
struct QuietReporter : narv::ErrorReporter {
  bool GateOpen() override { return true; }
};

void SetUpOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  static QuietReporter reporter;
  narv::SetErrorReporter(&reporter);
  class PictureTexts : public narv::ControlCodeHost {
   public:
    std::string PictureText(int n) override { return n == 1 ? std::string("\\pic[1]\\v[1]") : std::string("p"); }
  };
  static PictureTexts texts;
  narv::SetControlCodeHost(&texts);
  narv::g_RunSettings.screenWidth = 640;
  narv::g_RunSettings.testPlay = 1;
  narv::g_VariableStore.VariableSets[0].resize(16);
  narv::g_VariableStore.WriteInt(2'000'001, 1, nullptr);
  // Two user-database types whose text cells bring in codes of their own,
  // one naming itself.
  for (int t = 0; t < 2; ++t) {
    narv::DbType type;
    type.name = t ? "\\udb[0]\\v[1]" : "type";
    type.dataNames = {"\\udb[1:0]", "row"};
    narv::DbTable table;
    table.slots = {2000, 1000};
    table.rows.assign(2, narv::DbRow{{7}, {t ? "\\udb[1:0:0]\\udb[1:0:0]" : "\\s[1]<C>"}});
    narv::g_UserDb.types.push_back(type);
    narv::g_UserDb.tables.push_back(table);
  }
  narv::LinkDatabases();
  narv::g_VariableStore.WriteString(3'000'001, nullptr, "\\s[1]\\v[\\v[1]]\\c[3]");
  narv::g_VariableStore.WriteString(3'000'002, nullptr, std::string(1000, '\\'));
}

void Check(bool ok) {
  if (!ok) abort();
}

void Tokens(std::string_view text, bool valuesOnly) {
  std::vector<int> codes, positions;
  narv::TokenizeControlCodes(text, codes, positions, valuesOnly);
  Check(codes.size() == positions.size());
  for (size_t i = 0; i < positions.size(); ++i) {
    Check(positions[i] >= 0 && static_cast<size_t>(positions[i]) < text.size());
    Check(i == 0 || positions[i] > positions[i - 1]);
  }
}

void Walks(std::string_view text) {
  Check(narv::StripControlEscapes(text).size() <= text.size());
  narv::UpgradeLegacyEscapes(text);
  narv::EscapesToSourceCodes(text);
  narv::RestoreEscapedBackslashes(text);
  for (const char* pattern : {",", "\x01", "ab", "]]]]"}) {
    const int at = narv::FindOutsideEscapes(text, pattern, 0);
    Check(at >= -1 && at < static_cast<int>(text.size()) + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetUpOnce();
  if (size == 0) return 0;
  const uint8_t flags = data[0];
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  const bool valuesOnly = flags & 1;
  Tokens(text, valuesOnly);
  const std::string out = narv::ExpandControlCodes(flags & 2 ? 3 : -1, flags & 4 ? 2 : -1, 1, text,
                                                   {.valuesOnly = valuesOnly,
                                                    .addPrefixSuffix = (flags & 8) != 0,
                                                    .prefix = "\\v[1]<C>",
                                                    .suffix = "\\s[1]",
                                                    .leadingNumberLine = (flags & 16) != 0});
  Check(out.size() <= narv::kMaxExpandedText);
  Tokens(out, false);
  Walks(out);
  Walks(text);
  return 0;
}
