// The download command: a URL, a target inside the game folder and an
// optional POST body, handed to the download, which fetches them while the
// game goes on.
#include <string>

#include "catalogue/message_catalogue.h"
#include "commands/command_operands.h"
#include "commands/families.h"
#include "data/basic_data.h"
#include "data/data_file.h"
#include "data/data_report.h"
#include "data/path_helpers.h"
#include "data/text_helpers.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/event_location.h"
#include "message/control_escape.h"
#include "net/download.h"
#include "net/download_texts.h"

namespace narv::commands {
namespace {
namespace Code = EventCommandCode;

// The first int argument.
constexpr int32_t kNoFile = 1 << 0;
constexpr int32_t kWaitForEnd = 1 << 1;
// The options (the third int argument).
constexpr int32_t kUrlIsUtf8 = 1 << 1;
constexpr int32_t kEncodeQuery = 1 << 2;
constexpr int32_t kPost = 1 << 4;
constexpr int32_t kBodyIsUtf8 = 1 << 5;
constexpr int32_t kEncodeBody = 1 << 6;
constexpr int32_t kResultIsUtf8 = 1 << 8;

// A common event's own strings, named relative to the running one.
constexpr int32_t kOwnStringFirst = 1'600'000, kOwnStringLast = 1'699'999;

// Builds the request in the order expand, convert, encode. Each path returns true, so a refused
// download is at most reported and the event goes on; waiting happens through the flag passed
// along with the request.
bool DownloadFile(EventInterpreter& it) {
  const EventCommand& c = *it.currentCommand;
  const int32_t flags = Arg(c, 1);
  const int32_t options = Arg(c, 3);
  const bool utf8Game = g_BasicData.textIsUtf8 != 0;
  const char* locale = CurrentLocaleName();

  std::string url = ExpandForEvent(it, Text(c, 0));
  const std::string target = EscapesToSourceCodes(ExpandForEvent(it, Text(c, 1)));
  // Null tells the download that nobody waits; otherwise it gets the address of this interpreter's
  // own field.
  int32_t* waitFlag = (flags & kWaitForEnd) ? &it.downloadWait : nullptr;
  int32_t variable = Arg(c, 2);
  if (variable >= kOwnStringFirst && variable <= kOwnStringLast) {
    // With common event 7 running, 1,600,003 becomes 15,000,000 + 700 + 3 = 15,000,703.
    variable = 15'000'000 + it.commonEventId * 100 + variable % 100;
  }
  // The text stays UTF-8 only when the option and the game's setting both say so. Converting comes
  // before UrlEncode, so that the encoded bytes are those of the chosen encoding.
  if (!((options & kUrlIsUtf8) && utf8Game)) url = Utf8ToCodePage(url.c_str(), locale);
  if (options & kEncodeQuery) {
    const size_t query = url.find('?');
    // Everything up to and including the first question mark is kept; a URL without one is left
    // whole.
    if (query != std::string::npos) url = url.substr(0, query + 1) + UrlEncode(url.c_str() + query + 1);
  }
  // The option alone is not enough: without a third text, post is false and the body stays empty.
  const bool post = (options & kPost) && c.texts.size() >= 3;
  std::string body;
  if (post) {
    body = EscapesToSourceCodes(ExpandForEvent(it, Text(c, 2)));
    if (!((options & kBodyIsUtf8) && utf8Game)) body = Utf8ToCodePage(body.c_str(), locale);
    if (options & kEncodeBody) body = UrlEncode(body.c_str());
  }
  const bool convertResult = !((options & kResultIsUtf8) && utf8Game);

  // These two numbers end the command before the target is checked, with no download and no
  // report.
  if (variable == -4 || variable == -1) return true;
  // Checked after expansion, on the same string that StartDownload receives.
  if (!IsSafeRelativePath(target.c_str(), 1)) {
    ReportError(true, LocalizeMessage(kDownloadOutsideGameFolder), target, FormatEventLocation());
    return true;
  }
  if (!g_DownloadState.StartDownload(url.c_str(), target.c_str(), (flags & kNoFile) != 0, variable, waitFlag, post,
                                     body.c_str(), convertResult)) {
    ReportError(true, LocalizeMessage(kDownloadBusy), UrlForReport(Text(c, 0)), "");
  }
  return true;
}
}  // namespace

void RegisterDownloadCommands() {
  RegisterFamily({
      {Code::Download, &DownloadFile, CommandExit::kResult},
  });
}

}  // namespace narv::commands
