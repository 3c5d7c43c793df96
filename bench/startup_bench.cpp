// The start of a player process: narv-headless running one frame of the
// smallest game, of a game that shows a movie at once, and of the smallest
// game bringing 20 CJK fonts of 6 MB each, loose in its data folder or
// packed in its data archive, against an empty program linked with SDL2,
// pixman and the image and sound decoders alone. Beside them, whole runs of
// games that draw text in fonts of their own, loose and packed: one with a
// CJK font of 6 MB whose text is typed out, and one with three fonts and a
// face that nothing provides, which every frame asks for again.
// Each iteration starts the program and waits for its end: the time is the
// wall time of the whole run, `peak_rss_MB` the program's peak resident size
// (ru_maxrss of its rusage as wait4 reports it to its parent) and `cpu_ms`
// the processor time it used, which a loaded machine changes less than the
// wall time.
//
// The parent is startup_launcher, not this process: a child's ru_maxrss also
// counts the pages it copied from its parent at fork, and the launcher, using
// the C library alone, has few (BM_LaunchFloor, a launch of /bin/true, shows
// the figures of the launch itself).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fixture/archive_writer.h"
#include "fixture/game_folder_writer.h"
#include "fixture/small_game.h"
#include "support/child_process.h"

namespace {

namespace fs = std::filesystem;

// The smallest game, without MIDI: a game whose basic data says it uses
// MIDI loads its MIDI player as it starts.
const char kSmallGame[] = R"GAME(gamedat Data/BasicData/Game.dat <<END
string 0 Minimal Game
option 3 0
END
)GAME";

// A common event that starts by itself shows the movie as picture 1 and
// waits, so the first frame opens it.
const char kMovieGame[] = R"GAME(movie Data/Movie/Clip.ogv theora size=64x48 fps=10 sound=1 colours=FF0000,00FF00,0000FF,FFFFFF
commonevents Data/BasicData/CommonEvent.dat <<END
event Movie
start 1 2
condition 2000000 0
cmd 150 0 1 0 1 1 1 255 100 80 100 0 0 6579300 0 : Movie/Clip.ogv
cmd 180 600
END
)GAME";

// A folder of games, removed with them.
struct GamesFolder {
  fs::path root;

  explicit GamesFolder(const std::string& name)
      : root(fs::temp_directory_path() / (name + "-" + std::to_string(getpid()))) {}
  ~GamesFolder() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

struct Games : GamesFolder {
  bool ok = false;

  Games() : GamesFolder("narv-startup-bench") {
    narv::fixture::GameFolderWriter small(root / "small"), movie(root / "movie");
    std::string error;
    ok = narv::fixture::WriteMinimalGame(small) && narv::fixture::WriteDescription(kSmallGame, small, &error) &&
         narv::fixture::WriteMinimalGame(movie) && narv::fixture::WriteDescription(kSmallGame, movie, &error) &&
         narv::fixture::WriteDescription(kMovieGame, movie, &error);
    if (!ok) std::fprintf(stderr, "startup_bench: the games could not be written: %s\n", error.c_str());
  }
};

const Games& TheGames() {
  static Games games;
  return games;
}

constexpr int kCjkFonts = 20;
const char kCjkFont[] = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

// The smallest game with the fonts loose in Data/, and with them in
// Data.narv (coded as the editor codes by default) beside the loose rest;
// written at the first of their benchmarks, as packing them takes seconds.
struct FontGames : GamesFolder {
  std::string error;

  FontGames() : GamesFolder("narv-startup-fonts-bench") {
    std::ifstream in(kCjkFont, std::ios::binary);
    const std::vector<uint8_t> font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (font.empty()) {
      error = std::string(kCjkFont) + " is missing (Debian's fonts-ipafont-gothic)";
      return;
    }
    narv::fixture::GameFolderWriter loose(root / "cjk-loose"), packed(root / "cjk-packed");
    bool ok = narv::fixture::WriteMinimalGame(loose) && narv::fixture::WriteDescription(kSmallGame, loose, &error) &&
              narv::fixture::WriteMinimalGame(packed) && narv::fixture::WriteDescription(kSmallGame, packed, &error);
    std::vector<narv::fixture::ArchiveEntry> entries;
    for (int i = 0; ok && i < kCjkFonts; ++i) {
      const std::string name = "Font" + std::to_string(i) + ".ttf";
      ok = loose.Bytes("Data/" + name, font);
      entries.push_back({name, font, narv::fixture::ArchiveCoding::kBoth});
    }
    ok = ok && packed.Bytes("Data.narv", narv::fixture::EncodeArchive(entries, {}));
    if (!ok && error.empty()) error = "the font games could not be written";
  }
};

const FontGames& TheFontGames() {
  static FontGames games;
  return games;
}

struct Usage {
  long peakKb = -1;
  long long cpuMicros = 0;
};

// Runs the program through the launcher; peakKb -1 when it could not run or
// failed.
// NARV_BENCH_HEADLESS names another narv-headless to run in its place (an
// older build, to compare with).
Usage RunOnce(const std::vector<std::string>& argv) {
  std::string command = NARV_STARTUP_LAUNCHER_BIN;
  for (size_t i = 0; i < argv.size(); ++i) {
    const char* other = std::getenv("NARV_BENCH_HEADLESS");
    const bool swap = i == 0 && other && *other && argv[0] == NARV_HEADLESS_BIN;
    command += " '" + (swap ? std::string(other) : argv[i]) + "'";
  }
  Usage u;
  const narv::test::CommandResult run = narv::test::RunCommand(command, 120000);
  if (!run.Ok() || std::sscanf(run.out.c_str(), "%ld %lld", &u.peakKb, &u.cpuMicros) != 2) u.peakKb = -1;
  return u;
}

void Run(benchmark::State& state, const std::vector<std::string>& argv) {
  if (!TheGames().ok) {
    state.SkipWithError("the games could not be written");
    return;
  }
  setenv("NARV_BACKEND", "headless", 1);
  setenv("NARV_LANG", "en", 1);
  double peakKb = 0, cpuMicros = 0;
  for (auto _ : state) {
    const Usage u = RunOnce(argv);
    if (u.peakKb < 0) {
      state.SkipWithError(("the program failed: " + argv[0]).c_str());
      return;
    }
    peakKb += static_cast<double>(u.peakKb);
    cpuMicros += static_cast<double>(u.cpuMicros);
  }
  state.counters["peak_rss_MB"] = benchmark::Counter(peakKb / 1024.0, benchmark::Counter::kAvgIterations);
  state.counters["cpu_ms"] = benchmark::Counter(cpuMicros / 1000.0, benchmark::Counter::kAvgIterations);
}

std::vector<std::string> Headless(const char* game) {
  return {NARV_HEADLESS_BIN, "--frames", "1", (TheGames().root / game).string()};
}

void BM_StartReferenceProgram(benchmark::State& state) { Run(state, {NARV_STARTUP_REFERENCE_BIN}); }
void BM_StartSmallestGame(benchmark::State& state) { Run(state, Headless("small")); }
void BM_StartMovieGame(benchmark::State& state) { Run(state, Headless("movie")); }
void BM_LaunchFloor(benchmark::State& state) { Run(state, {"/bin/true"}); }

void RunFontGame(benchmark::State& state, const char* game) {
  const FontGames& games = TheFontGames();
  if (!games.error.empty()) {
    state.SkipWithError(games.error.c_str());
    return;
  }
  Run(state, {NARV_HEADLESS_BIN, "--frames", "1", (games.root / game).string()});
}
void BM_StartWith20LooseCjkFonts(benchmark::State& state) { RunFontGame(state, "cjk-loose"); }
void BM_StartWith20PackedCjkFonts(benchmark::State& state) { RunFontGame(state, "cjk-packed"); }

// The games whose text is drawn in fonts of their own, with the installed
// fonts out of sight (an empty fontconfig file), so that only the game's
// fonts can draw it. "typing": a CJK font of 6 MB, four messages typed out
// in it. "unmade face": DejaVu Sans, Serif and Sans Mono, named by font
// slots 1 to 3, and slot 0 naming a face that neither they nor the system
// provide; a message that stays open draws in all four every frame.
std::string FaceGame(const std::string& faces, const std::string& commands) {
  return narv::fixture::SmallGameHeadText("Faces", faces) + narv::fixture::OneEventStartMapText("Speaker", commands) +
         narv::fixture::SmallGameTailText();
}

const char kTypingInput[] = "60 tap Z\n120 tap Z\n180 tap Z\n";

struct TextGames : GamesFolder {
  std::string error;
  fs::path config;

  TextGames() : GamesFolder("narv-text-fonts-bench") {
    const auto read = [this](const char* path) {
      std::ifstream in(path, std::ios::binary);
      std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (bytes.empty() && error.empty()) error = std::string(path) + " is missing";
      return bytes;
    };
    const std::vector<uint8_t> cjk = read(kCjkFont);
    const std::vector<uint8_t> sans = read("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    const std::vector<uint8_t> serif = read("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf");
    const std::vector<uint8_t> mono = read("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
    if (!error.empty()) return;
    std::string message;
    for (int i = 0; i < 4; ++i) message += "cmd 101 : \\f[24]いろはにほへと" + std::to_string(i) + "ちりぬるを漢字仮名交じり文\n";
    const std::string typing = FaceGame("string 3 IPAGothic\n", message);
    // Typed one character a frame, in each font and in the face that cannot
    // be made at two sizes: each size asks for that face anew.
    std::string unmadeText;
    for (int i = 0; i < 45; ++i) unmadeText += "\\font[1]S\\font[2]e\\font[3]m\\font[0]n\\f[30]N\\f[22]";
    const std::string unmade =
        FaceGame("string 3 Nowhere Sans\nstring 4 DejaVu Sans\nstring 5 DejaVu Serif\nstring 6 DejaVu Sans Mono\n",
                 "cmd 101 : " + unmadeText + "\n");
    const char kPack[] = "archive Data.narv <<END\nfrom Data\nremove\ncompress both\nEND\n";
    bool ok = true;
    for (const bool packed : {false, true}) {
      const std::string suffix = packed ? "-packed" : "-loose";
      narv::fixture::GameFolderWriter t(root / ("typing" + suffix)), u(root / ("unmade" + suffix));
      ok = ok && narv::fixture::WriteDescription(typing, t, &error) && t.Bytes("Data/Cjk.ttf", cjk) &&
           narv::fixture::WriteDescription(unmade, u, &error) && u.Bytes("Data/Sans.ttf", sans) &&
           u.Bytes("Data/Serif.ttf", serif) && u.Bytes("Data/Mono.ttf", mono);
      if (ok && packed) {
        ok = narv::fixture::WriteDescription(kPack, t, &error) && narv::fixture::WriteDescription(kPack, u, &error);
      }
    }
    config = root / "fonts.conf";
    std::ofstream(config) << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
    std::ofstream(root / "typing.input") << kTypingInput;
    if (!ok && error.empty()) error = "the text games could not be written";
  }
};

const TextGames& TheTextGames() {
  static TextGames games;
  return games;
}

void RunTextGame(benchmark::State& state, const char* game, const char* frames, bool typed) {
  const TextGames& games = TheTextGames();
  if (!games.error.empty()) {
    state.SkipWithError(games.error.c_str());
    return;
  }
  setenv("FONTCONFIG_FILE", games.config.c_str(), 1);
  std::vector<std::string> argv = {NARV_HEADLESS_BIN, "--frames", frames};
  if (typed) argv.insert(argv.end(), {"--input", (games.root / "typing.input").string()});
  argv.push_back((games.root / game).string());
  Run(state, argv);
  unsetenv("FONTCONFIG_FILE");
}
void BM_StartWithOnePackedCjkFont(benchmark::State& state) { RunTextGame(state, "typing-packed", "1", false); }
void BM_TypeFourMessagesInALooseCjkFont(benchmark::State& state) { RunTextGame(state, "typing-loose", "240", true); }
void BM_TypeFourMessagesInAPackedCjkFont(benchmark::State& state) { RunTextGame(state, "typing-packed", "240", true); }
void BM_UnmadeFaceWithLooseFonts(benchmark::State& state) { RunTextGame(state, "unmade-loose", "260", false); }
void BM_UnmadeFaceWithPackedFonts(benchmark::State& state) { RunTextGame(state, "unmade-packed", "260", false); }

BENCHMARK(BM_StartReferenceProgram)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StartSmallestGame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StartMovieGame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StartWith20LooseCjkFonts)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StartWith20PackedCjkFonts)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StartWithOnePackedCjkFont)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TypeFourMessagesInALooseCjkFont)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TypeFourMessagesInAPackedCjkFont)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UnmadeFaceWithLooseFonts)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_UnmadeFaceWithPackedFonts)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_LaunchFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
