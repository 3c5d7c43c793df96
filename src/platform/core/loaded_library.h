// Libraries only some games need (movies, MIDI, downloads, TGA pictures) are
// opened at their first use rather than linked, so a game that needs none of
// them starts without the dynamic loader mapping them and everything they
// pull in. Each user lists the entry points it calls in one table, whose
// members are typed by the library's own header and filled here by name.
#pragma once

namespace narv::platform {

// A library by its run-time name (the soname the build found), opened once
// and never closed: what is taken from it stays valid while the process
// lives.
class LoadedLibrary {
 public:
  explicit LoadedLibrary(const char* soname);
  bool Loaded() const { return handle_ != nullptr; }

  // Fills `slot` with the named entry point; false when the library or the
  // entry point is missing.
  template <class Fn>
  bool Resolve(const char* name, Fn& slot) const {
    slot = reinterpret_cast<Fn>(Find(name));
    return slot != nullptr;
  }

 private:
  void* Find(const char* name) const;
  void* handle_ = nullptr;
};

}  // namespace narv::platform

// A table's member for an entry point listed as X(LIBRARY, NAME).
#define NARV_ENTRY_POINT_MEMBER(library, name) decltype(&::name) name = nullptr;
// Resolves an entry point listed as X(LIBRARY, NAME) into `table`, from the
// LoadedLibrary named LIBRARY; clears `ok` when it is missing.
#define NARV_ENTRY_POINT_RESOLVE(library, name) ok = library.Resolve(#name, table.name) && ok;
