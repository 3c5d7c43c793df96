// Archive decoding speed: LZ and Huffman decoding of 50 MB (one core),
// reading the same bytes as a loose file and from an archive, and the
// preload that a 50 MB archived game does at start-up.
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
#include "platform/dx.h"
#include "platform/services.h"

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
// archive read whole, decrypted and cached, then Game.dat opened from it.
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

}  // namespace
