/*
 * Reads one file through the stream provider that is current at Open, keeping a copy of it so that
 * reads, seeks and the close go to the one that made the stream. pos_ follows the bytes actually
 * delivered.
 */
#include "platform/files/game_file_source.h"

#include <algorithm>

#include "platform/files/stream_provider.h"

namespace narv::platform {

bool GameFileSource::Open() {
  Close();
  provider_ = CurrentStreamProvider();
  int64_t n = 0;
  stream_ = provider_.open(path_.c_str(), &n);
  if (stream_ == 0 || n < 0) {
    Close();
    return false;
  }
  size_ = n;
  pos_ = 0;
  return true;
}

void GameFileSource::Close() {
  if (stream_ != 0) provider_.close(stream_);
  stream_ = 0;
}

int64_t GameFileSource::Read(uint8_t* buf, int64_t n) {
  if (stream_ == 0 || n < 0) return -1;
  const int64_t got = provider_.read(buf, n, stream_);
  if (got > 0) pos_ += got;
  return got;
}

int64_t GameFileSource::SeekTo(int64_t target) {
  if (stream_ == 0 || target < 0 || target > size_) return -1;
  if (target == pos_) return pos_;
  if (provider_.seek) {
    if (provider_.seek(stream_, target) != 0) return -1;
    pos_ = target;
    return pos_;
  }
  // Without a seek, going back means reopening at 0 and reading forward: from 10000 to 5000 takes
  // reads of up to 4096 and then 904 bytes.
  if (target < pos_ && !Open()) return -1;
  uint8_t skip[4096];
  while (pos_ < target) {
    const int64_t got = provider_.read(skip, std::min<int64_t>(sizeof skip, target - pos_), stream_);
    if (got <= 0) return -1;
    pos_ += got;
  }
  return pos_;
}

}  // namespace narv::platform
