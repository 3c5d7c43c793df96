// Finding a font file by face name: the game's private fonts first, then the
// installed families, then the alias table for the face names games ask for.
// Headless runs see only private fonts and the families the test machines
// install, so their pixels do not depend on the desktop's fonts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct FT_FaceRec_;
struct FT_LibraryRec_;

namespace narv::platform {

struct FaceFile {
  std::string path;
  int index = 0;          // face index inside a collection
  std::string family;
  bool bold = false;      // the file's own weight is bold
  // A font the game ships: read through the file layer as FreeType asks
  // for its bytes, never opened by its name; an installed face is opened
  // from `path`.
  bool game = false;
  // A game font an archive holds, which the file layer decodes whole into
  // memory to serve.
  bool packed = false;
};

// The largest font file taken from an archive, which must be decoded into
// memory whole to be read.
inline constexpr int64_t kMaxArchivedFontBytes = int64_t{256} << 20;

// The decoded bytes of packed game font files that no face holds, kept
// beyond their last face so that a face opened again soon decodes nothing.
inline constexpr int64_t kKeptIdlePackedFontBytes = int64_t{8} << 20;

// Opens the face; 0 on success, as FreeType answers. A game font's file is
// opened through the file layer once, shared by every face opened from it,
// and kept open while a face holds it and after (of those no face holds, a
// bounded number, and packed ones within kKeptIdlePackedFontBytes), so
// faces closed and opened again cost no opening of the file, nor a new
// decoding of a packed one.
int OpenFaceFile(const FaceFile& file, FT_FaceRec_** face);
// The same in the library given.
int OpenFaceFile(FT_LibraryRec_* library, const FaceFile& file, FT_FaceRec_** face);

// Case- and blank-insensitive form of a face name.
std::string NormalizeFaceName(std::string_view name);

// The file for a face name, preferring a bold file when `bold`; nothing when
// the name is unknown.
std::optional<FaceFile> FindFace(std::string_view name, bool bold);
// The face taken for names nothing knows: the Japanese Gothic alias.
std::optional<FaceFile> FallbackFace(bool bold);
// The installed families FallbackFace tries, in its order.
std::vector<std::string_view> FallbackFamilies();

// Registers the faces of a game font file by their names. A loose file is
// closed again, and opened when a text first asks for one of its faces; a
// packed one stays open with the bytes the file layer decoded, as a file
// no face holds.
bool AddPrivateFontFile(const char* path);
bool RemovePrivateFontFile(const char* path);

// Forgets the private fonts and closes FreeType (platform shut-down).
void ShutDownFontResolver();

// The game font files open now (for tests).
int OpenGameFontFiles();

}  // namespace narv::platform
