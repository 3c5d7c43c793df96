// Archive decoding speed: LZ and Huffman decoding of 50 MB (one core),
// reading the same bytes as a loose file and from an archive, the preload
// that a 50 MB archived game does at start-up, and the start of such a game
// beside the same game loose: the archived one should start within 1.3
// times the loose one's time.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>

#include <unistd.h>

#include "data/archive_codec.h"
#include "data/archive_directory.h"
#include "data/archive_reader.h"
#include "data/file_layer.h"
#include "fixture/archive_writer.h"
#include "fixture/game_folder_writer.h"
#include "platform/dx.h"
#include "platform/services.h"
#include "platform/testing.h"
#include "play_headless.h"
#include "shell/entry.h"

namespace {

constexpr size_t kSize = 50u << 20;

// Game-like bytes: runs of repeated structure with noise, so both stages
// have something to do.
const std::vector<uint8_t>& Data() {
  static const std::vector<uint8_t> data = [] {
    std::vector<uint8_t> d(kSize);
    std::mt19937 rng(7);
    for (size_t i = 0; i < d.size(); ++i) {
      d[i] = (i % 4096) < 2500 ? static_cast<uint8_t>((i / 64) % 17 + (i % 7)) : static_cast<uint8_t>(rng() % 48);
    }
    return d;
  }();
  return data;
}

void BM_LzDecode(benchmark::State& state) {
  static const std::vector<uint8_t> lz = narv::fixture::LzEncode(Data());
  std::vector<uint8_t> out(kSize);
  for (auto _ : state) {
    benchmark::DoNotOptimize(narv::LzDecode(lz.data(), lz.size(), out.data(), out.size()));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kSize));
}
BENCHMARK(BM_LzDecode)->Unit(benchmark::kMillisecond);

void BM_HuffmanDecode(benchmark::State& state) {
  static const std::vector<uint8_t> h = narv::fixture::HuffmanEncode(Data());
  std::vector<uint8_t> out(kSize);
  for (auto _ : state) {
    benchmark::DoNotOptimize(narv::HuffmanDecode(h.data(), h.size(), out.data(), out.size()));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kSize));
}
BENCHMARK(BM_HuffmanDecode)->Unit(benchmark::kMillisecond);

// A game folder with the data as one loose file and the same bytes in an
// archive standing for the data folder (LZ and Huffman, encrypted).
struct Game {
  std::filesystem::path root;
  Game() {
    root = std::filesystem::temp_directory_path() / ("narv-archive-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "Loose");
    std::ofstream(root / "Loose/Big.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(Data().data()), static_cast<std::streamsize>(kSize));
    std::vector<narv::fixture::ArchiveEntry> entries = {
        {"BasicData/Game.dat", std::vector<uint8_t>(2000, 1), narv::fixture::ArchiveCoding::kBoth},
        {"MapData/Big.bin", Data(), narv::fixture::ArchiveCoding::kBoth}};
    const std::vector<uint8_t> archive = narv::fixture::EncodeArchive(entries, {});
    std::ofstream(root / "Data.narv", std::ios::binary)
        .write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
    // A game whose 50 MB are mostly stored as they are (pictures and sounds
    // are compressed already): what preloading reads and decrypts.
    std::vector<uint8_t> noise(kSize);
    std::mt19937 rng(11);
    for (auto& b : noise) b = static_cast<uint8_t>(rng());
    const std::vector<uint8_t> game = narv::fixture::EncodeArchive(
        {{"BasicData/Game.dat", std::vector<uint8_t>(2000, 1), narv::fixture::ArchiveCoding::kBoth},
         {"Picture/Noise.png", noise, narv::fixture::ArchiveCoding::kNone}},
        {});
    std::ofstream(root / "Game50.narv", std::ios::binary)
        .write(reinterpret_cast<const char*>(game.data()), static_cast<std::streamsize>(game.size()));
    SvcSetExeFolder(root.string());
    SvcSetCurrentDirectory(root.string().c_str());
    narv::FileLayer::SetArchiveKey("");
  }
  ~Game() { std::filesystem::remove_all(root); }
};

Game& TheGame() {
  static Game game;
  return game;
}

void ReadWhole(benchmark::State& state, const char* path) {
  TheGame();
  std::vector<uint8_t> out(kSize);
  for (auto _ : state) {
    const int h = narv::FileLayer::OpenFile(path, 0);
    benchmark::DoNotOptimize(narv::FileLayer::ReadFile(out.data(), static_cast<int64_t>(out.size()), h));
    DxDeleteHandle(h);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kSize));
}

void BM_ReadLooseFile(benchmark::State& state) { ReadWhole(state, "Loose/Big.bin"); }
BENCHMARK(BM_ReadLooseFile)->Unit(benchmark::kMillisecond);

void BM_ReadArchivedFile(benchmark::State& state) { ReadWhole(state, "Data/MapData/Big.bin"); }
BENCHMARK(BM_ReadArchivedFile)->Unit(benchmark::kMillisecond);

// What start-up does with a 50 MB archived game before it plays: the
// archive held in memory and cached (read as it is used and, at idle
// priority, in the background), then Game.dat opened from it; and the
// release at the end, which stops the reading in the background.
void BM_PreloadArchivedGame(benchmark::State& state) {
  const std::string archive = (TheGame().root / "Game50.narv").string();
  narv::ArchiveDirectory::CloseUnusedArchives(true);
  for (auto _ : state) {
    if (narv::ArchiveDirectory::PreloadArchive(archive.c_str(), 0) != 0) state.SkipWithError("no preload");
    const int h = narv::FileLayer::OpenFile("Game50/BasicData/Game.dat", 0);
    char buf[2000];
    benchmark::DoNotOptimize(narv::FileLayer::ReadFile(buf, sizeof buf, h));
    DxDeleteHandle(h);
    narv::ArchiveDirectory::ReleaseArchive(archive.c_str());
  }
}
BENCHMARK(BM_PreloadArchivedGame)->Unit(benchmark::kMillisecond);

// The demo game with 50 MB of pictures and sounds beside it (25 files of
// 2 MB, stored as they are, as compressed media are), loose or with its
// data folder packed into one archive that start-up preloads (its data
// files LZ- and Huffman-coded, everything encrypted).
struct StartGames {
  std::filesystem::path root, loose, archived;
  std::string error;
  StartGames() {
    root = std::filesystem::temp_directory_path() / ("narv-start-bench-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    loose = root / "loose";
    archived = root / "archived";
    for (const auto& folder : {loose, archived}) {
      narv::fixture::GameFolderWriter writer(folder);
      if (!narv::fixture::WriteDescriptionFile(NARV_DEMO_DESCRIPTION, writer, &error)) return;
      std::mt19937 rng(13);
      std::vector<uint8_t> media(kSize / 25);
      std::filesystem::create_directories(writer.PathOf("Data/Picture"));
      for (int i = 0; i < 25; ++i) {
        for (auto& b : media) b = static_cast<uint8_t>(rng());
        std::ofstream(writer.PathOf("Data/Picture/Media" + std::to_string(i) + ".bin"), std::ios::binary)
            .write(reinterpret_cast<const char*>(media.data()), static_cast<std::streamsize>(media.size()));
      }
      if (folder == archived &&
          !narv::fixture::WriteDescription("archive Data.narv <<END\nfrom Data\nremove\ncompress both\n"
                                           "compress none Picture/Media*\nEND\n",
                                           writer, &error)) {
        return;
      }
    }
  }
  ~StartGames() { std::filesystem::remove_all(root); }
};

// Start-up as a player sees it: from the program's entry to the first frame
// presented, then the window closed and the program shut down.
void StartGame(benchmark::State& state, bool archived) {
  static StartGames games;
  if (!games.error.empty()) {
    state.SkipWithError(games.error.c_str());
    return;
  }
  narv::SetFramePassObserver([](int) { PlatformTest_CloseWindow(); });
  const std::string folder = (archived ? games.archived : games.loose).string();
  for (auto _ : state) {
    const int code = narv::bench::PlayHeadless(folder);
    if (code != 0) {
      state.SkipWithError(("the game ended with code " + std::to_string(code)).c_str());
      break;
    }
  }
  narv::SetFramePassObserver(nullptr);
}

void BM_StartLooseGame(benchmark::State& state) { StartGame(state, false); }
BENCHMARK(BM_StartLooseGame)->Unit(benchmark::kMillisecond);

void BM_StartArchivedGame(benchmark::State& state) { StartGame(state, true); }
BENCHMARK(BM_StartArchivedGame)->Unit(benchmark::kMillisecond);

}  // namespace
