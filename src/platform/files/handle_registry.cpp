// Handle kinds registered at run time (the file layer's "File"). Each kind
// holds zeroed records of a fixed size; DxDeleteHandle runs the kind's close
// routine and then frees the slot.
#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/core/handles.h"
#include "platform/core/shutdown_hooks.h"
#include "platform/dx_files.h"

namespace narv::platform {
namespace {

// Keeps a table of zeroed records for each registered kind, and wraps recursive mutexes as
// critical sections. Registering a kind installs DeleteRegistered as its deleter and UnregisterAll
// as a shutdown hook, so single deletes, unregistering and shutdown all end in the same close
// path. The kinds map and its tables are shared by all threads under g_mutex. Work that calls back
// out first copies what it needs under that lock, then lets go of it.
struct Record {
  // Counted in max_align_t units so the block is aligned for ordinary record types. The block
  // stays at its address when the Record itself is moved.
  std::unique_ptr<std::max_align_t[]> bytes;
  // Set under the lock by the first delete. A second one, even from inside the close routine, then
  // gets -1 instead of closing twice.
  bool closing = false;
};

struct RegisteredKind {
  RegisteredKind(int kind, int capacity) : table(kind, capacity) {}
  HandleTable<Record> table;
  size_t recSize = 0;
  DxCloseFn close = nullptr;
  DxDumpFn dump = nullptr;
  std::string name;
};

// The registry's lock is never held while a close routine runs, so a close
// routine may take locks of its own and call back into the registry.
std::recursive_mutex g_mutex;
std::map<int, std::unique_ptr<RegisteredKind>>& Kinds() {
  static std::map<int, std::unique_ptr<RegisteredKind>> kinds;
  return kinds;
}

// Call with g_mutex held. The pointer is good only until the kind is unregistered, so look it up
// again after the lock has been released.
RegisteredKind* Find(int kind) {
  auto it = Kinds().find(kind);
  return it == Kinds().end() ? nullptr : it->second.get();
}

int DeleteRegistered(int handle) {
  DxCloseFn close = nullptr;
  void* record = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    RegisteredKind* k = Find(HandleKindOf(handle));
    Record* r = k ? k->table.Get(handle) : nullptr;
    if (!r || r->closing) return -1;
    r->closing = true;
    close = k->close;
    record = r->bytes.get();
  }
  // The slot is still occupied while the close routine runs, so DxHandleRecord keeps finding the
  // record. A negative result or an exception makes the delete return -1, yet the slot is freed
  // all the same.
  int result = 0;
  if (close) {
    try {
      result = close(handle, record);
    } catch (...) {
      result = -1;
    }
  }
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  RegisteredKind* k = Find(HandleKindOf(handle));
  if (k) k->table.Remove(handle);
  return result < 0 ? -1 : 0;
}

void UnregisterAll() {
  // The kinds are copied out first because DxUnregisterHandleType erases from the map being
  // walked.
  std::vector<int> kinds;
  {
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    for (auto& [kind, k] : Kinds()) kinds.push_back(kind);
  }
  for (int kind : kinds) DxUnregisterHandleType(kind);
}

}  // namespace
}  // namespace narv::platform

using namespace narv::platform;

int DxRegisterHandleType(int kind, size_t recSize, int maxHandles, DxCloseFn close, DxDumpFn dump,
                         const char* name) noexcept {
  // Accepts kinds 1 to kKindCount - 1 and 1 to 65536 handles.
  if (kind <= 0 || kind >= kKindCount || maxHandles <= 0 || maxHandles > 0x10000) return -1;
  if (recSize > (size_t{1} << 20)) return -1;
  try {
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    // A kind that already has a deleter belongs to someone else, even if it is not in this map.
    if (Find(kind) || KindDeleterFor(kind)) return -1;
    auto k = std::make_unique<RegisteredKind>(kind, maxHandles);
    k->recSize = recSize;
    k->close = close;
    k->dump = dump;
    k->name = name ? name : "";
    Kinds()[kind] = std::move(k);
    RegisterKindDeleter(kind, &DeleteRegistered);
    AddShutdownHook(&UnregisterAll);
    return 0;
  } catch (...) {
    return -1;
  }
}

int DxUnregisterHandleType(int kind) noexcept {
  try {
    // Handles are listed before any is deleted, since DeleteRegistered removes entries from the
    // table being walked and runs close routines without the lock.
    std::vector<int> open;
    {
      std::lock_guard<std::recursive_mutex> lock(g_mutex);
      RegisteredKind* k = Find(kind);
      if (!k) return -1;
      k->table.ForEach([&](int h, Record&) { open.push_back(h); });
    }
    for (int h : open) DeleteRegistered(h);
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    Kinds().erase(kind);
    RegisterKindDeleter(kind, nullptr);
    return 0;
  } catch (...) {
    return -1;
  }
}

int DxAllocHandle(int kind) noexcept {
  try {
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    RegisteredKind* k = Find(kind);
    if (!k) return -1;
    Record r;
    // Rounds up to whole units: with a 32-byte max_align_t, a 40-byte record gives (40 + 31) / 32
    // = 2 units. A size of 0 still gets one unit.
    const size_t units = (k->recSize + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t);
    r.bytes = std::make_unique<std::max_align_t[]>(units > 0 ? units : 1);
    std::memset(static_cast<void*>(r.bytes.get()), 0, (units > 0 ? units : 1) * sizeof(std::max_align_t));
    return k->table.Add(std::move(r));
  } catch (...) {
    return -1;
  }
}

void* DxHandleRecord(int handle, int kind) noexcept {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  if (HandleKindOf(handle) != kind) return nullptr;
  RegisteredKind* k = Find(kind);
  Record* r = k ? k->table.Get(handle) : nullptr;
  return r ? static_cast<void*>(r->bytes.get()) : nullptr;
}

// Frees the slot without running the close routine, unlike DeleteRegistered.
int DxFreeHandle(int handle) noexcept {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  RegisteredKind* k = Find(HandleKindOf(handle));
  return k && k->table.Remove(handle) ? 0 : -1;
}

void DxDumpHandles() noexcept {
  try {
    std::vector<std::pair<int, std::pair<DxDumpFn, void*>>> all;
    {
      std::lock_guard<std::recursive_mutex> lock(g_mutex);
      for (auto& [kind, k] : Kinds()) {
        if (!k->dump) continue;
        DxDumpFn dump = k->dump;
        k->table.ForEach([&](int h, Record& r) { all.push_back({h, {dump, r.bytes.get()}}); });
      }
    }
    // An exception from one dump function ends the whole dump.
    for (auto& [h, fn] : all) fn.first(h, fn.second);
  } catch (...) {
  }
}

int DxAddShutdownHook(void (*fn)()) noexcept {
  if (!fn) return -1;
  try {
    AddShutdownHook(fn);
    return 0;
  } catch (...) {
    return -1;
  }
}

int DxInitCriticalSection(DxCriticalSection* cs) noexcept {
  if (!cs) return -1;
  try {
    // The old impl is not looked at, so delete a section before initialising it again. The thread
    // holding it may lock it again, and must unlock it as many times.
    cs->impl = new std::recursive_mutex;
    return 0;
  } catch (...) {
    cs->impl = nullptr;
    return -1;
  }
}

int DxLockCriticalSection(DxCriticalSection* cs) noexcept {
  if (!cs || !cs->impl) return -1;
  try {
    static_cast<std::recursive_mutex*>(cs->impl)->lock();
    return 0;
  } catch (...) {
    return -1;
  }
}

int DxUnlockCriticalSection(DxCriticalSection* cs) noexcept {
  if (!cs || !cs->impl) return -1;
  static_cast<std::recursive_mutex*>(cs->impl)->unlock();
  return 0;
}

int DxDeleteCriticalSection(DxCriticalSection* cs) noexcept {
  if (!cs || !cs->impl) return -1;
  delete static_cast<std::recursive_mutex*>(cs->impl);
  cs->impl = nullptr;
  return 0;
}
