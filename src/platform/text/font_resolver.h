// Finding a font file by face name: the game's private fonts first, then the
// installed families, then the alias table for the face names games ask for.
// Headless runs see only private fonts and the families the test machines
// install, so their pixels do not depend on the desktop's fonts.
#pragma once

#include <cstdint>
#include <memory>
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
  // The file's bytes, for a font the game ships (read through the file
  // layer); null for an installed face, opened from `path`.
  std::shared_ptr<const std::vector<uint8_t>> bytes;
};

// Opens the face (from its bytes when it has them); 0 on success, as
// FreeType answers.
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

bool AddPrivateFontFile(const char* path);
bool RemovePrivateFontFile(const char* path);

// Forgets the private fonts and closes FreeType (platform shut-down).
void ShutDownFontResolver();

}  // namespace narv::platform
