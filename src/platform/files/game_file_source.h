// A game file read piecewise through the stream provider, at any position,
// for readers that take what they need as they go (movies, fonts) rather
// than the whole file at once.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "platform/dx_files.h"

namespace narv::platform {

class GameFileSource {
 public:
  explicit GameFileSource(std::string path = {}) : path_(std::move(path)) {}
  ~GameFileSource() { Close(); }
  GameFileSource(const GameFileSource&) = delete;
  GameFileSource& operator=(const GameFileSource&) = delete;

  // Opens (or opens again) the file through the provider in use now, at
  // its start; false when it cannot be opened.
  bool Open();
  void Close();
  bool IsOpen() const { return stream_ != 0; }

  // Up to n bytes at the position, which moves on by them: the bytes got,
  // 0 at the end, -1 when the read fails.
  int64_t Read(uint8_t* buf, int64_t n);
  // Moves to `target` (0..size); the position, or -1. A stream that cannot
  // seek is read again from its start to go back, and read through to go
  // forward.
  int64_t SeekTo(int64_t target);

  // The file the next Open opens.
  void SetPath(std::string path) { path_ = std::move(path); }
  const std::string& Path() const { return path_; }
  int64_t Size() const { return size_; }
  int64_t Pos() const { return pos_; }

 private:
  DxStreamProvider provider_{};
  std::string path_;
  uintptr_t stream_ = 0;
  int64_t size_ = 0, pos_ = 0;
};

}  // namespace narv::platform
