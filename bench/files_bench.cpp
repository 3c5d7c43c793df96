// Game data names files in its own case: opening through the file layer
// must stay cheap when every name has to be matched without regard to case.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "data/file_layer.h"
#include "data/text_helpers.h"

namespace {

namespace fs = std::filesystem;

// A map folder of `count` files under a fresh temporary folder.
fs::path MakeMapFolder(int count) {
  std::string templ = (fs::temp_directory_path() / "narv-bench-XXXXXX").string();
  const fs::path root = ::mkdtemp(templ.data());
  fs::create_directories(root / "Data/MapData");
  for (int i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "Map%04d.mps", i);
    std::ofstream(root / "Data/MapData" / name) << "map";
  }
  return root;
}

void OpenAndClose(benchmark::State& state, const char* path) {
  const fs::path root = MakeMapFolder(static_cast<int>(state.range(0)));
  const fs::path old = fs::current_path();
  fs::current_path(root);
  for (auto _ : state) {
    const int h = narv::FileLayer::OpenFile(path, 0);
    if (h <= 0) {
      state.SkipWithError("open failed");
      break;
    }
    DxDeleteHandle(h);
  }
  fs::current_path(old);
  fs::remove_all(root);
}

void BM_OpenExactCase(benchmark::State& state) { OpenAndClose(state, "Data/MapData/Map0005.mps"); }
BENCHMARK(BM_OpenExactCase)->Arg(1000);

void BM_OpenOtherCase(benchmark::State& state) { OpenAndClose(state, "DATA\\MAPDATA\\map0005.MPS"); }
BENCHMARK(BM_OpenOtherCase)->Arg(10)->Arg(1000);

void BM_CodePageToUtf8(benchmark::State& state) {
  std::string sjis;
  for (int i = 0; i < 64; ++i) sjis += "\x82\xA0";
  for (auto _ : state) benchmark::DoNotOptimize(narv::CodePageToUtf8(sjis.c_str(), "jpn_jpn.932"));
}
BENCHMARK(BM_CodePageToUtf8);

}  // namespace
