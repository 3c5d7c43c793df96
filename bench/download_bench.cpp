// A 32 MB text downloaded into a string variable from a loopback server,
// converted from the game's code page: how much memory the download takes
// at its peak, as a multiple of the body, and how fast the received text is
// converted. The server runs in a child process, so only the download's own
// allocations are counted.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <thread>

#include "interpreter/variable_store.h"
#include "net/download.h"
#include "platform/services.h"
#include "support/child_process.h"
#include "support/http_test_server.h"

namespace {

std::atomic<int64_t> g_live{0};
std::atomic<int64_t> g_peak{0};

void Count(void* p) {
  if (!p) return;
  const int64_t now = g_live.fetch_add(static_cast<int64_t>(malloc_usable_size(p))) +
                      static_cast<int64_t>(malloc_usable_size(p));
  int64_t peak = g_peak.load();
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
  }
}

void Uncount(void* p) {
  if (p) g_live.fetch_sub(static_cast<int64_t>(malloc_usable_size(p)));
}

}  // namespace

// Counted replacements of the global allocation: they pair malloc and free
// themselves, which the compiler cannot see.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  Count(p);
  return p;
}
void* operator new[](size_t n) { return operator new(n); }
void operator delete(void* p) noexcept {
  Uncount(p);
  std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, size_t) noexcept { operator delete(p); }
void operator delete[](void* p, size_t) noexcept { operator delete(p); }

namespace {

constexpr size_t kBodyBytes = size_t{32} << 20;
constexpr int32_t kTextVariable = 3'000'001;

// Text in code page 932 as games write it: lines of ASCII, kana and kanji.
std::string Cp932Text(size_t bytes) {
  static const std::string kLine =
      "Line 42: \x82\xA0\x82\xA2\x8A\xBF\x8E\x9A\x82\xCC\x83\x65\x83\x4C\x83\x58\x83\x67 (100 HP)\r\n";
  std::string text;
  text.reserve(bytes + kLine.size());
  while (text.size() < bytes) text += kLine;
  text.resize(bytes);
  return text;
}

// The server in a child process; its port, once it listens.
int ServerPort() {
  static int port = [] {
    int fds[2];
    if (::pipe(fds) != 0) return 0;
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(fds[0]);
      narv::test::HttpTestServer::Options options;
      options.text = Cp932Text(kBodyBytes);
      options.lifetimeMs = 600000;
      narv::test::HttpTestServer server(options);
      const int p = server.Running() ? server.Port() : 0;
      if (::write(fds[1], &p, sizeof p) != sizeof p) ::_exit(1);
      ::close(fds[1]);
      // Until the benchmark ends (its end closes the pipe's other end too).
      ::pause();
      ::_exit(0);
    }
    ::close(fds[1]);
    int p = 0;
    if (child > 0) {
      bool ended = false;
      const std::string got = narv::test::ReadFromChild(
          fds[0], child, 30000, [](const std::string& s) { return s.size() >= sizeof(int); }, &ended, nullptr);
      if (got.size() >= sizeof p) std::memcpy(&p, got.data(), sizeof p);
    }
    ::close(fds[0]);
    static pid_t server = child;
    std::atexit([] { narv::test::EndChild(server); });
    return p;
  }();
  return port;
}

void BM_TextDownloadIntoAVariable(benchmark::State& state) {
  const int port = ServerPort();
  if (port == 0) {
    state.SkipWithError("the server did not start");
    return;
  }
  const std::string url = "http://localhost:" + std::to_string(port) + "/text";
  double worst = 0;
  for (auto _ : state) {
    narv::g_VariableStore.WriteString(kTextVariable, nullptr, "");
    const int64_t baseline = g_live.load();
    g_peak = baseline;
    narv::g_DownloadState.StartDownload(url.c_str(), "", true, kTextVariable, nullptr, false, "", true);
    while (narv::g_DownloadState.Busy) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      narv::PollDownload();
    }
    if (narv::g_DownloadState.Result != 1) {
      state.SkipWithError("the download failed");
      return;
    }
    worst = std::max(worst, static_cast<double>(g_peak.load() - baseline) / kBodyBytes);
  }
  state.counters["peak_per_body"] = worst;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBodyBytes));
}
BENCHMARK(BM_TextDownloadIntoAVariable)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The conversion the worker makes of the received text, a piece at a time.
void BM_ConvertReceivedText(benchmark::State& state) {
  const std::string text = Cp932Text(kBodyBytes);
  constexpr size_t kPiece = size_t{1} << 20;
  for (auto _ : state) {
    std::string scratch, out;
    out.reserve(text.size() * 3 / 2);
    for (size_t at = 0; at < text.size();) {
      const size_t n = std::min(kPiece, text.size() - at);
      size_t used = 0;
      scratch.clear();
      SvcCodePageToUtf8(932, std::string_view(text).substr(at, n), at + n == text.size(), &scratch, &used);
      out += scratch;
      at += std::max<size_t>(used, 1);
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ConvertReceivedText)->Unit(benchmark::kMillisecond);

// The same text through UTF-16 and back, as the conversion once went.
void BM_ConvertReceivedTextThroughUtf16(benchmark::State& state) {
  const std::string text = Cp932Text(kBodyBytes);
  for (auto _ : state) {
    const std::string out = SvcFromWide(65001, SvcToWide(932, text));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ConvertReceivedTextThroughUtf16)->Unit(benchmark::kMillisecond);

}  // namespace
