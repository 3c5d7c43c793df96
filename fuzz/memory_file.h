// For the targets that hand their input to the platform's loaders by path:
// the platform starts once, headless, and one named game file is served
// from memory through the stream hook the file layer would install.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dx.h"
#include "platform/dx_files.h"

namespace narv::fuzz {

class MemoryFile {
 public:
  // Starts the platform on first use and installs the provider.
  static MemoryFile& Instance() {
    static MemoryFile* file = [] {
      auto* f = new MemoryFile;
      DxInit();
      static const DxStreamProvider provider{&Open, &Read, &Close, &Seek, nullptr};
      DxSetStreamProvider(&provider);
      return f;
    }();
    return *file;
  }

  // The bytes `path` now names; every other path is missing.
  void Serve(const std::string& path, const uint8_t* data, size_t size) {
    path_ = path;
    bytes_.assign(data, data + size);
  }

 private:
  struct Cursor {
    int64_t pos = 0;
  };

  static uintptr_t Open(const char* path, int64_t* size) {
    MemoryFile& f = *self_;
    if (!path || f.path_ != path) return 0;
    if (size) *size = static_cast<int64_t>(f.bytes_.size());
    return reinterpret_cast<uintptr_t>(new Cursor);
  }
  static int64_t Read(void* buf, int64_t n, uintptr_t stream) {
    auto* c = reinterpret_cast<Cursor*>(stream);
    const auto& bytes = self_->bytes_;
    if (!c || n < 0) return -1;
    const int64_t size = static_cast<int64_t>(bytes.size());
    const int64_t take = std::clamp<int64_t>(size - c->pos, 0, n);
    if (take > 0) std::memcpy(buf, bytes.data() + c->pos, static_cast<size_t>(take));
    c->pos += take;
    return take;
  }
  static int Close(uintptr_t stream) {
    delete reinterpret_cast<Cursor*>(stream);
    return 0;
  }
  static int Seek(uintptr_t stream, int64_t pos) {
    auto* c = reinterpret_cast<Cursor*>(stream);
    if (!c || pos < 0 || pos > static_cast<int64_t>(self_->bytes_.size())) return -1;
    c->pos = pos;
    return 0;
  }

  MemoryFile() { self_ = this; }
  static inline MemoryFile* self_ = nullptr;
  std::string path_;
  std::vector<uint8_t> bytes_;
};

}  // namespace narv::fuzz
