// narv-headless: runs a game folder without a window, on the virtual clock.
#include <signal.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/services.h"
#include "platform/testing.h"
#include "shell/entry.h"

namespace {
// How far back the last drawn pass before a capture may lie: four passes
// under the highest frame skip, one more while the pacing catches up, and
// room to spare.
constexpr int kPassesBackToADrawnFrame = 8;

// Exit codes of the runner's own, beside the program's 0 and 1.
constexpr int kExitUsage = 2;
constexpr int kExitNotSaved = 3;
constexpr int kExitWaitAbandoned = 4;

const char kUsage[] =
    "usage: narv-headless [--frames N] [--input FILE] [--capture N:FILE.png]...\n"
    "                     [--audio FILE.wav] [--draw all|captured] [--realtime]\n"
    "                     GAME_FOLDER [tokens...]\n"
    "\n"
    "Runs the game without a window and stops after N passes of the frame loop\n"
    "(default 600) by closing the window as a player would. Message boxes and\n"
    "error reports are printed to standard error, one line each. GAME_FOLDER and\n"
    "the files of --input, --capture and --audio are taken from the folder the\n"
    "runner was started in, although the game runs in its own folder.\n"
    "\n"
    "Message boxes and error reports are answered at once. A modal screen that\n"
    "waits for the player without presenting frames (the screenshot notice, the\n"
    "test-play viewers) is given up on once the input script has nothing left\n"
    "for it and %d s of the clock (virtual time unless --realtime) have passed\n"
    "without input or a frame: one line 'wait: NAME ...' on standard error, and\n"
    "the run ends with exit code 4.\n"
    "\n"
    "Exit codes: the program's own (0, or 1 when it ended on an error); 2 a\n"
    "usage error; 3 a capture or audio file could not be saved; 4 a modal wait\n"
    "was given up on.\n"
    "\n"
    "  --frames N          passes to run\n"
    "  --capture N:FILE    save the frame presented after pass N as a PNG\n"
    "  --audio FILE        save everything the game mixed as a 16-bit stereo WAV\n"
    "  --draw captured     put pixels only into the frames a capture may show; the\n"
    "                      other passes run all their drawing logic but leave the\n"
    "                      screen as it was, so what the game reads of the screen\n"
    "                      is the last frame drawn (default: all)\n"
    "  --realtime          run on the real clock instead of the virtual one\n"
    "  --input FILE        timed input, one event a line, keyed by frames presented:\n"
    "                        FRAME key NAME|DIK down|up   FRAME tap NAME|DIK\n"
    "                        FRAME mouse X Y BUTTONS      FRAME wheel N\n"
    "                        FRAME pad BITS               FRAME text UTF8...\n"
    "                        FRAME active 0|1             FRAME close\n"
    "                        FRAME compose [UTF8...]      (input-method composition;\n"
    "                                                      none ends it)\n"
    "                        FRAME touch ID X Y           (finger ID down at, or\n"
    "                                                      moved to, X Y)\n"
    "                        FRAME touch ID up            (finger ID lifted)\n"
    "                      FRAME+MS: MS milliseconds after that frame was presented,\n"
    "                      for screens that wait without presenting frames\n"
    "                      key names: ESC ENTER SPACE UP DOWN LEFT RIGHT SHIFT CTRL\n"
    "                      TAB BACK ALT PRINT A-Z 0-9 F1-F12; '#' starts a comment\n";

// A hang-up, a termination or an interrupt closes the game as the end of
// its frames does, so it ends through its shut-down: its saves whole, its
// captures and sound written as far as they got. The handler only notes
// it; the next pass or presented frame acts on it.
volatile sig_atomic_t g_closeSignal = 0;

void OnCloseSignal(int) { g_closeSignal = 1; }

void CatchCloseSignals() {
  struct sigaction a {};
  a.sa_handler = &OnCloseSignal;
  sigemptyset(&a.sa_mask);
  for (int sig : {SIGHUP, SIGTERM, SIGINT}) {
    // One the runner was started with ignored (as under nohup) stays so.
    struct sigaction was {};
    if (sigaction(sig, nullptr, &was) == 0 && was.sa_handler != SIG_IGN) sigaction(sig, &a, nullptr);
  }
}

bool ParseCount(const char* s, int* out) {
  char* end = nullptr;
  const long v = std::strtol(s, &end, 10);
  if (!s[0] || *end || v < 0 || v > 100000000L) return false;
  *out = static_cast<int>(v);
  return true;
}

// The mixer's stereo frames at 44.1 kHz as a plain 16-bit WAV file.
bool SaveWav(const std::string& path, const std::vector<float>& samples) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const auto put = [&](uint32_t v, int bytes) {
    for (int b = 0; b < bytes; ++b) std::fputc(static_cast<int>((v >> (8 * b)) & 0xFF), f);
  };
  const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
  std::fputs("RIFF", f);
  put(36 + dataBytes, 4);
  std::fputs("WAVEfmt ", f);
  put(16, 4);
  put(1, 2);
  put(2, 2);
  put(44100, 4);
  put(44100 * 4, 4);
  put(4, 2);
  put(16, 2);
  std::fputs("data", f);
  put(dataBytes, 4);
  for (float v : samples) {
    const float c = v > 1.0f ? 1.0f : v < -1.0f ? -1.0f : v;
    put(static_cast<uint32_t>(static_cast<int16_t>(c * 32767.0f)) & 0xFFFF, 2);
  }
  return std::fclose(f) == 0;
}

void PrintUsage(std::FILE* to) { std::fprintf(to, kUsage, kSvcHeadlessWaitBoundMs / 1000); }

int Usage(const char* why) {
  if (why) std::fprintf(stderr, "narv-headless: %s\n", why);
  PrintUsage(stderr);
  return kExitUsage;
}

// The runner's own files are the caller's, wherever the game runs.
std::string FromCallersFolder(const std::string& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return error ? path : absolute.string();
}
}  // namespace

int main(int argc, char** argv) {
  int frames = 600;
  bool realtime = false;
  bool drawCaptured = false;
  std::string inputFile, audioFile;
  std::map<int, std::vector<std::string>> captures;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      PrintUsage(stdout);
      return 0;
    } else if (a == "--frames") {
      if (++i >= argc || !ParseCount(argv[i], &frames)) return Usage("--frames takes a number");
    } else if (a == "--input") {
      if (++i >= argc) return Usage("--input takes a file");
      inputFile = FromCallersFolder(argv[i]);
    } else if (a == "--capture") {
      if (++i >= argc) return Usage("--capture takes N:FILE.png");
      const std::string arg = argv[i];
      const auto colon = arg.find(':');
      int n = 0;
      if (colon == std::string::npos || colon + 1 >= arg.size() ||
          !ParseCount(arg.substr(0, colon).c_str(), &n)) {
        return Usage("--capture takes N:FILE.png");
      }
      captures[n].push_back(FromCallersFolder(arg.substr(colon + 1)));
    } else if (a == "--audio") {
      if (++i >= argc) return Usage("--audio takes a file");
      audioFile = FromCallersFolder(argv[i]);
    } else if (a == "--draw") {
      const std::string what = ++i < argc ? argv[i] : "";
      if (what != "all" && what != "captured") return Usage("--draw takes all or captured");
      drawCaptured = what == "captured";
    } else if (a == "--realtime") {
      realtime = true;
    } else if (a.rfind("--", 0) == 0) {
      return Usage(("unknown option " + a).c_str());
    } else {
      break;
    }
  }
  if (i >= argc) return Usage("no game folder named");

  // Before the platform reads its settings.
  setenv("NARV_BACKEND", "headless", 1);
  setenv("NARV_CLOCK", realtime ? "real" : "virtual", 1);

  if (!inputFile.empty()) {
    std::string error;
    if (!PlatformTest_LoadInputScript(inputFile.c_str(), &error)) {
      std::fprintf(stderr, "narv-headless: %s\n", error.c_str());
      return kExitUsage;
    }
  }

  bool captureFailed = false;
  // The mixer starts with the game and drops what it kept when it stops, so
  // its frames are gathered pass by pass.
  std::vector<float> audio;
  narv::SetFramePassObserver([&](int pass) {
    if (!audioFile.empty()) {
      if (pass == 1) PlatformTest_CaptureAudio(true);
      const std::vector<float> mixed = PlatformTest_TakeCapturedAudio();
      audio.insert(audio.end(), mixed.begin(), mixed.end());
    }
    if (auto it = captures.find(pass); it != captures.end()) {
      for (const auto& file : it->second) {
        if (!PlatformTest_SaveFrontBufferPng(file.c_str())) {
          std::fprintf(stderr, "narv-headless: cannot save %s\n", file.c_str());
          captureFailed = true;
        }
      }
    }
    if (pass >= frames || g_closeSignal) PlatformTest_CloseWindow();
  });
  // A modal screen presents frames of its own between two passes.
  PlatformTest_SetPresentHook([](int) {
    if (g_closeSignal) PlatformTest_CloseWindow();
  });
  if (drawCaptured) {
    // A capture after pass N saves the frame presented at its start: that
    // of the last pass drawn before it.
    narv::SetPassDrawingFilter([&captures](int pass) {
      const auto next = captures.upper_bound(pass);
      return next != captures.end() && next->first <= pass + kPassesBackToADrawnFrame;
    });
  }

  std::vector<std::string> args(argv + i, argv + argc);
  narv::Invocation inv = narv::ParseInvocation(args);
  if (inv.gameFolder.empty()) return Usage(("not a folder: " + args[0]).c_str());
  // The program ends through the platform's exit function; here that comes
  // back as the exit code, so captures can still be reported.
  struct ProgramExit {
    int code;
  };
  PlatformTest_SetExitHook([](int code) { throw ProgramExit{code}; });
  CatchCloseSignals();
  int code;
  try {
    code = narv::RunPlayer(inv);
  } catch (const ProgramExit& e) {
    code = e.code;
  }
  if (!audioFile.empty() && !SaveWav(audioFile, audio)) {
    std::fprintf(stderr, "narv-headless: cannot save %s\n", audioFile.c_str());
    captureFailed = true;
  }
  if (!PlatformTest_AbandonedWait().empty()) return kExitWaitAbandoned;
  return code != 0 ? code : (captureFailed ? kExitNotSaved : 0);
}
