// Font handles and the default font.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/handles.h"
#include "platform/text/glyph_cache.h"

struct FT_FaceRec_;
struct FT_LibraryRec_;

namespace narv::platform {

struct FaceFile;

// Makes a pending choice of the default face (DxChangeDefaultFontToFirstFound).
void SettleDefaultFace();

struct FontSpec {
  std::string face;  // as asked for; empty = the default face
  int size = 16;
  int thickness = 5;
  int type = 0;
  int edge = 1;
  bool italic = false;
};

class Font {
 public:
  // Null when no face can be opened for the request.
  static std::unique_ptr<Font> Open(const FontSpec& request);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // The glyph of a character, rendered on first use; never null.
  const Glyph& Get(char32_t c);
  // Whether the face, or the face taken for characters it lacks, has the
  // character (else it draws as the face's missing-character box).
  bool Covers(char32_t c);
  int Ascent() const { return ascent_; }
  int Height() const { return ascent_ + descent_; }
  bool HasEdge() const { return edge_ > 0; }
  const std::string& FilePath() const { return path_; }
  const std::string& Family() const { return family_; }

 private:
  Font() = default;
  std::unique_ptr<Glyph> Render(char32_t c);
  // The face for characters the font lacks, opened at the first such one.
  FT_FaceRec_* Fallback();

  // Whether this font answers the request, the face resolved as `file`.
  bool Answers(const FaceFile& file, int size, bool bold, bool italic, bool mono, int edge) const;

  // The library the faces were opened in, held until they are closed.
  std::shared_ptr<FT_LibraryRec_> library_;
  FT_FaceRec_* face_ = nullptr;
  FT_FaceRec_* fallback_ = nullptr;
  bool fallbackTried_ = false;
  bool fallbackEmbolden_ = false;
  std::string path_, family_;
  int index_ = 0;  // the face's index in its file
  int size_ = 0;
  bool bold_ = false, italic_ = false;
  bool mono_ = false;
  bool embolden_ = false;
  int edge_ = 0;
  int ascent_ = 0, descent_ = 0;
  GlyphCache cache_;
};

constexpr int kFontCapacity = 4096;

HandleTable<std::unique_ptr<Font>>& Fonts();
int DeleteFontHandle(int handle);
// The live font of a handle; null for anything else.
Font* FontOf(int handle);
// The default font, made on first use after a change; null when no face
// can be opened at all.
Font* DefaultFont();

}  // namespace narv::platform
