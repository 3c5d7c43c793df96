// Reads of file ranges over pread, in pieces on threads for large ones.
#include "platform/files/range_reads.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <thread>

namespace narv::platform {
namespace {

// Pieces are whole multiples of 2 MB, so in a buffer that starts on a large
// page no two fault on one page.
constexpr int64_t kPieceAlign = int64_t{2} << 20;
constexpr int64_t kMinPiece = int64_t{8} << 20;
constexpr int kMaxPieces = 4;

int UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(1, CPU_COUNT(&set));
}

}  // namespace

int64_t ReadRange(int fd, char* buf, int64_t want, int64_t pos) {
  int64_t got = 0;
  while (want > 0) {
    const ssize_t r = ::pread(fd, buf + got, static_cast<size_t>(want), pos + got);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return got > 0 ? got : -1;
    if (r == 0) break;
    got += r;
    want -= r;
  }
  return got;
}

int64_t ReadPieces(int fd, char* buf, int64_t want, int64_t pos) {
  const auto pieces = static_cast<int>(std::min<int64_t>({kMaxPieces, UsableCores(), want / kMinPiece}));
  if (pieces < 2) return ReadRange(fd, buf, want, pos);
  const int64_t per = (want / pieces + kPieceAlign - 1) / kPieceAlign * kPieceAlign;
  struct Piece {
    int64_t from = 0, size = 0, got = 0;
    void Read(int fd, char* buf, int64_t pos) { got = ReadRange(fd, buf + from, size, pos + from); }
  };
  std::array<Piece, kMaxPieces> parts;
  std::array<std::thread, kMaxPieces> helpers;
  int count = 0;
  for (int64_t from = 0; from < want && count < kMaxPieces; from += per) parts[count++] = {from, std::min(per, want - from)};
  for (int i = 1; i < count; ++i) {
    try {
      helpers[i] = std::thread([&part = parts[i], fd, buf, pos] { part.Read(fd, buf, pos); });
    } catch (...) {
      parts[i].Read(fd, buf, pos);  // no thread to be had: this one reads it
    }
  }
  parts[0].Read(fd, buf, pos);
  for (auto& t : helpers) {
    if (t.joinable()) t.join();
  }
  int64_t got = 0;
  for (int i = 0; i < count; ++i) {
    if (parts[i].got < 0) return got > 0 ? got : -1;
    got += parts[i].got;
    if (parts[i].got < parts[i].size) break;
  }
  return got;
}

}  // namespace narv::platform
