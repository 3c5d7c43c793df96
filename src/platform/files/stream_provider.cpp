/*
 * Sends game file reads through a table of functions: the one last set, or the loose-file table
 * while the pointer is null. A whole read sizes the buffer from what open reports; a peek uses the
 * table's own peek where it has one, else a short open, read and close.
 */
#include "platform/files/stream_provider.h"

#include <algorithm>
#include <atomic>

#include "platform/dx_files.h"

namespace narv::platform {
namespace {

// Keeps the caller's pointer, not a copy, so the table must outlive its use here.
std::atomic<const DxStreamProvider*> g_provider{nullptr};

constexpr DxStreamProvider kLoose = {&DxFileOpenRead, &DxFileRead, &DxFileCloseRead, &DxFileSeek, nullptr};

}  // namespace

bool ReadGameFile(const char* path, std::vector<uint8_t>* out) {
  out->clear();
  if (!path || !*path) return false;
  // Loaded once, so open, read and close use one table even if another is set meanwhile.
  const DxStreamProvider* p = g_provider.load();
  if (!p) p = &kLoose;
  int64_t size = 0;
  const uintptr_t f = p->open(path, &size);
  if (f == 0) return false;
  bool ok = size >= 0 && static_cast<uint64_t>(size) <= out->max_size();
  if (ok && size > 0) {
    // A failed allocation is caught here so that the handle still gets closed.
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

int64_t PeekGameFile(const char* path, void* head, int64_t n, int64_t* size, bool* inArchive) {
  int64_t got = -1, total = 0;
  int archived = 0;
  if (path && *path && n >= 0 && (n == 0 || head)) {
    const DxStreamProvider& p = CurrentStreamProvider();
    if (p.peek) {
      got = p.peek(path, head, n, &total, &archived);
    } else if (const uintptr_t f = p.open(path, &total); f != 0) {
      // With n = 16 and a 10-byte file, 10 bytes are asked for; n = 0 only learns the size, so
      // head may be null.
      got = n == 0 ? 0 : p.read(head, std::min(n, total), f);
      p.close(f);
    }
  }
  if (size) *size = total;
  if (inArchive) *inArchive = archived == 1;
  return got;
}

const DxStreamProvider& CurrentStreamProvider() {
  const DxStreamProvider* p = g_provider.load();
  return p ? *p : kLoose;
}

}  // namespace narv::platform

void DxSetStreamProvider(const DxStreamProvider* provider) noexcept { narv::platform::g_provider.store(provider); }
