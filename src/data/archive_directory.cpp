/*
 * Serves file opens, reads and searches from loose files or from archives that stand in for
 * folders, through one set of functions. ResolvePath finds the archive for one of a path's folders
 * and takes a reference on its cache slot through OpenArchive; the stream or search then keeps
 * that reference until it is closed. Handles for files are marked slot numbers, and those for
 * searches are record addresses checked against a set. The cache, the open files, the searches and
 * the last match live in one shared State. An archive stays cached at zero references until a
 * sweep, a preload that replaces it or Terminate closes it.
 */
#include "data/archive_directory.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "data/archive_reader.h"
#include "data/full_path.h"
#include "platform/dx.h"
#include "platform/services.h"

namespace narv::ArchiveDirectory {
namespace {

struct CacheEntry {
  // One for each open stream, running search and successful preload. Zero does not close the
  // archive, it only lets CloseUnusedArchives do so.
  int references = 0;
  ArchiveReader reader;
  std::string key;  // the full path, upper-cased, under which it was opened
};

// One open file, read through `stream` or `loose` as `inArchive` says. `slot` is the cache slot
// whose reference it holds, and stays -1 for a loose file.
struct OpenFileRecord {
  bool inArchive = false;
  LooseFileStream loose;
  int slot = -1;
  ArchiveStream stream;
};

struct SearchRecord {
  bool inArchive = false;
  int slot = -1;
  ArchiveReader::Search* search = nullptr;
  intptr_t loose = -1;
};

// Remembers the archive that answered the last full walk, so that the next path in the same folder
// skips the walk. `slot` is only a hint: OpenArchive compares the key before it uses it.
struct LastMatch {
  bool valid = false;
  std::string archivePath;  // as opened
  std::string archiveKey;   // upper-cased
  std::string folderUpper;  // the folder part: the archive path without "." and the extension
  int slot = -1;
};

struct State {
  // Recursive because Open, PeekFile and others hold it while they call down to
  // CloseUnusedArchives, which takes it again.
  std::recursive_mutex lock;
  bool initialised = false;
  // The length is fixed and each entry has its own allocation, so slot numbers and the addresses
  // of the readers stay valid while the entry lives.
  std::vector<std::unique_ptr<CacheEntry>> cache = std::vector<std::unique_ptr<CacheEntry>>(kMaxCachedArchives);
  // Must equal the number of filled slots in `cache`: OpenArchive ends its search and judges
  // whether there is room by it.
  int cached = 0;
  // An index here is the number inside a file's handle, so records never move; a closed one leaves
  // a null until it can be trimmed from the end.
  std::vector<std::unique_ptr<OpenFileRecord>> files;
  std::set<int> freeSlots;  // emptied slots below files.size()
  int openCount = 0;
  std::set<SearchRecord*> searches;
  LastMatch last;
};

// Never destroyed: open archives hold platform files, which may be gone
// by the time static objects are destroyed at exit.
State& S() {
  static State* s = new State;
  return *s;
}

// Changes a to z only, so UTF-8 sequences stay whole and the length stays the same. ResolvePath
// relies on this when it uses offsets found in the path on its upper-cased copy.
std::string AsciiUpper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && AsciiUpper(a) == AsciiUpper(b);
}

// Counts the UTF-16 units of UTF-8 text. Continuation bytes add nothing, and a lead byte from 0xF0
// up adds two for its surrogate pair: a letter, a three-byte kana and a four-byte emoji are 8
// bytes but 1 + 1 + 2 = 4 units.
size_t Utf16Units(const std::string& s) {
  size_t units = 0;
  for (unsigned char c : s) {
    if ((c & 0xC0) != 0x80) units += c >= 0xF0 ? 2 : 1;
  }
  return units;
}

// A cache slot holding the archive, or -1.
int OpenArchive(const std::string& path, const std::string& key, int hint, bool inMemory) {
  State& s = S();
  if (hint >= 0 && hint < kMaxCachedArchives && s.cache[hint] && s.cache[hint]->key == key) {
    ++s.cache[hint]->references;
    return hint;
  }
  int onDisk = -1;  // the same archive, cached in file mode, when it is to be held in memory
  // Every file open of a loose game asks here for archives that do not
  // exist: the look stops after the last cached archive.
  for (int i = 0, seen = 0; i < kMaxCachedArchives && seen < s.cached; ++i) {
    if (!s.cache[i]) continue;
    ++seen;
    // Case is ignored because keys differ in form: ResolvePath leaves the extension as it is set,
    // while KeyOf upper-cases the whole path.
    if (EqualIgnoringCase(s.cache[i]->key, key)) {
      if (inMemory && !s.cache[i]->reader.MemoryResident()) {
        onDisk = i;
        break;
      }
      ++s.cache[i]->references;
      return i;
    }
  }
  if (s.cached >= kMaxCachedArchives) CloseUnusedArchives(false);
  // Every cached archive is still referenced, so none can make room and the caller sees the same
  // -1 as for an archive that does not open.
  if (s.cached >= kMaxCachedArchives) return -1;
  auto entry = std::make_unique<CacheEntry>();
  const ArchiveSettings settings = FileLayer::GetArchiveSettings();
  // Null stands for no key set, as distinct from a key set to an empty string.
  const char* keyString = settings.keySet ? settings.key.c_str() : nullptr;
  const int opened = inMemory ? entry->reader.OpenFromFileIntoMemory(path, keyString, 0)
                              : entry->reader.OpenFromFile(path, keyString);
  // A failed load into memory leaves the file-mode entry in service, because it is replaced only
  // after this point.
  if (opened != 0) return -1;
  // The sweep above may already have closed the file-mode entry, hence the second test.
  if (onDisk >= 0 && s.cache[onDisk]) {
    // The copy in memory takes the archive's place. The file-mode entry is
    // closed now when nothing reads through it, else it is left without a
    // key, so no lookup finds it, and closes with its last stream.
    if (s.last.slot == onDisk) s.last.valid = false;
    if (s.cache[onDisk]->references <= 0) {
      s.cache[onDisk].reset();
      --s.cached;
    } else {
      s.cache[onDisk]->key.clear();
    }
  }
  entry->references = 1;
  entry->key = key;
  // Fewer than kMaxCachedArchives are cached here, so an empty slot exists and the search cannot
  // run to the end.
  const int slot = static_cast<int>(std::find(s.cache.begin(), s.cache.end(), nullptr) - s.cache.begin());
  s.cache[slot] = std::move(entry);
  ++s.cached;
  return slot;
}

// Leaves the archive open even at zero, so that the next file from it does not have to open it
// again.
void DropReference(int slot) {
  State& s = S();
  if (slot >= 0 && slot < kMaxCachedArchives && s.cache[slot] && s.cache[slot]->references > 0) {
    --s.cache[slot]->references;
  }
}

std::string ExtensionSetting() {
  const std::string ext = FileLayer::GetArchiveSettings().extension;
  return ext.empty() ? std::string(kDefaultArchiveExtension) : ext;
}

// The archive standing for one of the path's folders (its cache slot, with
// a reference taken) and the path inside it; false when none does.
bool ResolvePath(const char* path, int* slot, std::string* inside) {
  State& s = S();
  const std::string full = ConvertFullPath(path);
  // The limit counts UTF-16 units, not the bytes of the UTF-8 path.
  if (Utf16Units(full) > kMaxFullPathUnits) return false;
  const std::string upper = AsciiUpper(full);
  const LastMatch& last = s.last;
  const size_t n = last.folderUpper.size();
  // The slash after the folder must match too, or a folder "data" would also claim "data2/a.png".
  // At least one character must follow it as the path inside.
  if (last.valid && upper.size() > n + 1 && upper.compare(0, n, last.folderUpper) == 0 && upper[n] == '/') {
    *slot = OpenArchive(last.archivePath, last.archiveKey, last.slot, false);
    if (*slot < 0) return false;
    *inside = full.substr(n + 1);
    return true;
  }
  // Only folders below the game folder may stand as archives: never the
  // game folder itself nor anything above it.
  const std::string game = ConvertFullPath(SvcExeFolder().c_str(), "/");
  const std::string ext = ExtensionSetting();
  size_t pos = game == "/" ? 1 : game.size() + 1;
  if (full.size() <= pos || full.compare(0, game.size(), game) != 0 || (game != "/" && full[game.size()] != '/')) {
    return false;
  }
  // Tries the folders from the outermost inwards, so an outer archive wins. With the game folder
  // "/game", the path "/game/data/img/a.png" first asks for "/game/data" plus the extension, with
  // "img/a.png" inside; if that does not open, it asks for "/game/data/img" plus the extension,
  // with "a.png" inside.
  while (true) {
    const size_t sep = full.find('/', pos);
    if (sep == std::string::npos) return false;  // the file name itself is never an archive
    // Two slashes in a row would make a folder without a name, which ends the walk.
    if (sep == pos) return false;
    const std::string candidate = full.substr(0, sep) + "." + ext;
    const std::string key = upper.substr(0, sep) + "." + ext;
    const int found = OpenArchive(candidate, key, -1, false);
    if (found >= 0) {
      s.last = {true, candidate, key, upper.substr(0, sep), found};
      *slot = found;
      *inside = full.substr(sep + 1);
      return true;
    }
    pos = sep + 1;
  }
}

void Initialise() {
  State& s = S();
  if (s.initialised) return;
  // Archives preloaded before the first open survive this, since each holds a reference.
  CloseUnusedArchives(false);
  s.initialised = true;
}

// Gives null for a handle without the whole mark, past the table or with an emptied slot. A handle
// must not be used after Close: its slot goes to a later open, and the old handle would then name
// that file.
OpenFileRecord* Record(uintptr_t stream) {
  if ((stream & kStreamMark) != kStreamMark) return nullptr;
  const size_t slot = stream & ~uintptr_t{kStreamMark};
  State& s = S();
  return slot < s.files.size() ? s.files[slot].get() : nullptr;
}

// ---- The table's slots -----------------------------------------------------

uintptr_t Open(const char* path, int useCache, int blocking, int backgroundRead) {
  if (!path) return 0;
  State& s = S();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  Initialise();
  if (s.openCount >= kMaxOpenFiles) {
    DxLogWrite("同時に開けるファイルの数が限界を超えました\n");
    return 0;
  }
  auto record = std::make_unique<OpenFileRecord>();
  const bool looseFirst = FileLayer::GetArchiveSettings().priority == 1;
  auto openLoose = [&] { return record->loose.Open(ConvertFullPath(path).c_str()); };
  auto openArchived = [&] {
    int slot;
    std::string inside;
    if (!ResolvePath(path, &slot, &inside)) return false;
    // A file open already (as when its size was asked just before it is
    // read) lends its decoded bytes instead of being decoded again.
    std::vector<const ArchiveStream*> others;
    // The new record is not in the table yet, so it cannot be offered to itself.
    for (const auto& f : s.files) {
      if (f && f->inArchive && f->slot == slot) others.push_back(&f->stream);
    }
    // On success the record keeps the reference that ResolvePath took, until Close; on failure it
    // goes back here, and a loose file may still answer.
    if (record->stream.Open(&s.cache[slot]->reader, inside, backgroundRead, others) != 0) {
      DropReference(slot);
      return false;
    }
    record->inArchive = true;
    record->slot = slot;
    return true;
  };
  const bool ok = looseFirst ? (openLoose() || openArchived()) : (openArchived() || openLoose());
  if (!ok) return 0;
  int slot;
  // Taking the lowest empty slot first keeps the table short.
  if (!s.freeSlots.empty()) {
    slot = *s.freeSlots.begin();
    s.freeSlots.erase(s.freeSlots.begin());
    s.files[slot] = std::move(record);
  } else {
    slot = static_cast<int>(s.files.size());
    s.files.push_back(std::move(record));
  }
  ++s.openCount;
  return kStreamMark | static_cast<uintptr_t>(slot);
}

}  // namespace

// Reads the start of a file and its size without making a handle, trying the two places in the
// same order as Open. The answer is the number of bytes read, which a short loose file may leave
// below `n`, or -1 when neither place has the file. `n` of 0 asks a loose file for its size alone.
int64_t PeekFile(const char* path, void* head, int64_t n, int64_t* size, bool* inArchive) {
  if (!path || n < 0) return -1;
  State& s = S();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  Initialise();
  int64_t got = -1;
  auto peekLoose = [&] {
    LooseFileStream f;
    if (!f.Open(ConvertFullPath(path).c_str())) return false;
    *size = f.Size();
    got = n == 0 ? 0 : static_cast<int64_t>(f.Read(head, 1, static_cast<size_t>(n)));
    f.Close();
    *inArchive = false;
    return true;
  };
  auto peekArchived = [&] {
    int slot;
    std::string inside;
    if (!ResolvePath(path, &slot, &inside)) return false;
    got = ArchiveStream::PeekHead(&s.cache[slot]->reader, inside, head, static_cast<size_t>(n), size);
    // The archive stays cached and remembered, so an open of the same file right after this finds
    // it without the walk.
    DropReference(slot);
    *inArchive = true;
    return got >= 0;
  };
  const bool looseFirst = FileLayer::GetArchiveSettings().priority == 1;
  const bool ok = looseFirst ? (peekLoose() || peekArchived()) : (peekArchived() || peekLoose());
  return ok ? got : -1;
}

namespace {

int Close(uintptr_t stream) {
  State& s = S();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  OpenFileRecord* r = Record(stream);
  if (!r) return -1;
  if (r->inArchive) {
    DropReference(r->slot);
    r->stream.Close();
  } else {
    r->loose.Close();
  }
  const size_t slot = stream & ~uintptr_t{kStreamMark};
  s.files[slot].reset();
  // Trims every empty slot at the end and takes its number out of `freeSlots`, which may only name
  // slots inside the table. With three slots, closing 1 makes it free; closing 2 then removes
  // both, leaving one slot and no free numbers.
  if (slot + 1 == s.files.size()) {
    s.files.pop_back();
    while (!s.files.empty() && !s.files.back()) {
      s.freeSlots.erase(static_cast<int>(s.files.size() - 1));
      s.files.pop_back();
    }
  } else {
    s.freeSlots.insert(static_cast<int>(slot));
  }
  --s.openCount;
  return 0;
}

int64_t Tell(uintptr_t stream) {
  OpenFileRecord* r = Record(stream);
  if (!r) return -1;
  return r->inArchive ? r->stream.Tell() : r->loose.Tell();
}

int Seek(uintptr_t stream, int64_t offset, int origin) {
  OpenFileRecord* r = Record(stream);
  if (!r) return -1;
  return r->inArchive ? r->stream.Seek(offset, origin) : r->loose.Seek(offset, origin);
}

size_t Read(void* buffer, size_t itemSize, size_t itemCount, uintptr_t stream) {
  OpenFileRecord* r = Record(stream);
  if (!r || itemSize == 0) return 0;
  if (!r->inArchive) return r->loose.Read(buffer, itemSize, itemCount);
  // Lowers the count so that the product below cannot overflow.
  if (itemCount > SIZE_MAX / itemSize) itemCount = SIZE_MAX / itemSize;
  // Only whole items count: 10 bytes read as items of 4 answer 2, though the last 2 bytes are in
  // the buffer and the position has passed them.
  return r->stream.Read(buffer, itemSize * itemCount) / itemSize;
}

int EndOfFile(uintptr_t stream) {
  OpenFileRecord* r = Record(stream);
  if (!r) return -1;
  return r->inArchive ? r->stream.EndOfFile() : r->loose.EndOfFile();
}

int IdleCheck(uintptr_t stream) {
  OpenFileRecord* r = Record(stream);
  if (!r) return -1;
  return r->inArchive ? r->stream.IdleCheck() : r->loose.IdleCheck();
}

int IsInArchive(uintptr_t stream) {
  OpenFileRecord* r = Record(stream);
  return r ? (r->inArchive ? 1 : 0) : -1;
}

int ChangeDirectory(const char* path) { return FileLayer::LooseFileBinding().changeDirectory(path); }
int GetDirectory(char* buffer, size_t size) { return FileLayer::LooseFileBinding().getDirectory(buffer, size); }

intptr_t FindFirst(const char* pattern, FileInfo* out) {
  if (!pattern || !out) return -1;
  State& s = S();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  auto record = std::make_unique<SearchRecord>();
  int slot;
  std::string inside;
  if (ResolvePath(pattern, &slot, &inside)) {
    // No fall-back: an archive standing for the folder answers alone.
    record->search = s.cache[slot]->reader.FindFirst(inside, out);
    if (!record->search) {
      DropReference(slot);
      return -1;
    }
    record->inArchive = true;
    record->slot = slot;
  } else {
    record->loose = DxFileFindFirst(ConvertFullPath(pattern).c_str(), out);
    if (record->loose == -1) return -1;
  }
  // From here the handle stands for the record, which FindClose or Terminate deletes.
  SearchRecord* r = record.release();
  s.searches.insert(r);
  return reinterpret_cast<intptr_t>(r);
}

// The handle is looked up in the set before anything reads through it, so an unknown one gives
// null.
SearchRecord* SearchOf(intptr_t search) {
  State& s = S();
  auto* r = reinterpret_cast<SearchRecord*>(search);
  return s.searches.count(r) ? r : nullptr;
}

int FindNext(intptr_t search, FileInfo* out) {
  std::lock_guard<std::recursive_mutex> guard(S().lock);
  SearchRecord* r = SearchOf(search);
  if (!r || !out) return -1;
  if (!r->inArchive) return DxFileFindNext(r->loose, out);
  // The search's reference keeps this slot filled through sweeps of unused archives.
  return S().cache[r->slot]->reader.FindNext(r->search, out);
}

int FindClose(intptr_t search) {
  State& s = S();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  SearchRecord* r = SearchOf(search);
  if (!r) return -1;
  if (r->inArchive) {
    ArchiveReader::FindClose(r->search);
    DropReference(r->slot);
  } else {
    DxFileFindClose(r->loose);
  }
  s.searches.erase(r);
  delete r;
  return 0;
}

// Filled by position: Close, EndOfFile, IdleCheck and IsInArchive share one signature, so the
// compiler would not notice two of them swapped.
constexpr StreamFunctionTable kBinding = {&Open,      &Close,       &Tell,        &Seek,
                                          &Read,      &EndOfFile,   &IdleCheck,   &IsInArchive,
                                          &ChangeDirectory, &GetDirectory, &FindFirst, &FindNext,
                                          &FindClose};

std::string KeyOf(const char* path) { return AsciiUpper(ConvertFullPath(path)); }

}  // namespace

const StreamFunctionTable& Binding() { return kBinding; }

// Holds the archive in memory with a reference of its own, so sweeps leave it alone. Each
// successful call adds one reference, and ReleaseArchive gives back one at a time.
int PreloadArchive(const char* path, int) {
  if (!path) return -1;
  State& s = S();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  return OpenArchive(ConvertFullPath(path), KeyOf(path), -1, true) >= 0 ? 0 : -1;
}

int ReleaseArchive(const char* path) {
  if (!path) return 0;
  State& s = S();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  const std::string key = KeyOf(path);
  for (int i = 0; i < kMaxCachedArchives; ++i) {
    if (s.cache[i] && s.cache[i]->key == key) {
      DropReference(i);
      break;
    }
  }
  // Closes every archive without references, not just the one named; the named one stays while a
  // stream, a search or another preload holds it.
  CloseUnusedArchives(false);
  return 0;
}

// With `all` set, entries go whatever their count, so nothing may read through them afterwards.
void CloseUnusedArchives(bool all) {
  State& s = S();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  for (int i = 0; i < kMaxCachedArchives; ++i) {
    if (s.cache[i] && (all || s.cache[i]->references <= 0)) {
      s.cache[i].reset();
      --s.cached;
      if (s.last.slot == i) s.last.valid = false;
    }
  }
}

void Terminate() {
  State& s = S();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  // Searches and files go before the archives they read from.
  for (SearchRecord* r : s.searches) {
    if (r->inArchive) ArchiveReader::FindClose(r->search);
    else DxFileFindClose(r->loose);
    delete r;
  }
  s.searches.clear();
  s.files.clear();
  s.freeSlots.clear();
  s.openCount = 0;
  CloseUnusedArchives(true);
  s.last = {};
  s.initialised = false;
}

int CachedArchiveCount() { return S().cached; }

// 1 when the archive is held in memory, 0 when it is read from its file, -1 when it is not cached.
int ResidencyOf(const char* path) {
  State& s = S();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  const std::string key = KeyOf(path);
  for (const auto& e : s.cache) {
    if (e && EqualIgnoringCase(e->key, key)) return e->reader.MemoryResident() ? 1 : 0;
  }
  return -1;
}

// 0 means cached but unused, -1 not cached. Streams still reading a file-mode entry that a preload
// replaced are not counted, as that entry has lost its key.
int ReferencesOf(const char* path) {
  State& s = S();
  const std::string key = KeyOf(path);
  for (const auto& e : s.cache) {
    if (e && EqualIgnoringCase(e->key, key)) return e->references;
  }
  return -1;
}

}  // namespace narv::ArchiveDirectory
