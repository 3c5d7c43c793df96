#include "platform/files/stream_provider.h"

#include <atomic>

#include "platform/dx_files.h"

namespace narv::platform {
namespace {

std::atomic<const DxStreamProvider*> g_provider{nullptr};

constexpr DxStreamProvider kLoose = {&DxFileOpenRead, &DxFileRead, &DxFileCloseRead, &DxFileSeek};

}  // namespace

bool ReadGameFile(const char* path, std::vector<uint8_t>* out) {
  out->clear();
  if (!path || !*path) return false;
  const DxStreamProvider* p = g_provider.load();
  if (!p) p = &kLoose;
  int64_t size = 0;
  const uintptr_t f = p->open(path, &size);
  if (f == 0) return false;
  bool ok = size >= 0 && static_cast<uint64_t>(size) <= out->max_size();
  if (ok && size > 0) {
    try {
      out->resize(static_cast<size_t>(size));
      ok = p->read(out->data(), size, f) == size;
    } catch (...) {
      ok = false;
    }
  }
  p->close(f);
  if (!ok) out->clear();
  return ok;
}

const DxStreamProvider& CurrentStreamProvider() {
  const DxStreamProvider* p = g_provider.load();
  return p ? *p : kLoose;
}

}  // namespace narv::platform

void DxSetStreamProvider(const DxStreamProvider* provider) noexcept { narv::platform::g_provider.store(provider); }
