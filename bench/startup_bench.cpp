// The start of a player process: narv-headless running one frame of the
// smallest game, of a game that shows a movie at once, and of the smallest
// game bringing 20 CJK fonts of 6 MB each, loose in its data folder or
// packed in its data archive, against an empty program linked with SDL2,
// pixman and the image and sound decoders alone.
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

#include <sys/wait.h>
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
Usage RunOnce(const std::vector<std::string>& argv) {
  std::string command = NARV_STARTUP_LAUNCHER_BIN;
  for (const std::string& a : argv) command += " '" + a + "'";
  Usage u;
  FILE* out = popen(command.c_str(), "r");
  if (!out) return u;
  if (std::fscanf(out, "%ld %lld", &u.peakKb, &u.cpuMicros) != 2) u.peakKb = -1;
  const int status = pclose(out);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) u.peakKb = -1;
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

BENCHMARK(BM_StartReferenceProgram)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StartSmallestGame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StartMovieGame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StartWith20LooseCjkFonts)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StartWith20PackedCjkFonts)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LaunchFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
