#include "platform/text/fonts.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/core/shutdown_hooks.h"
#include "platform/dx_text.h"
#include "platform/services_fonts.h"
#include "platform/text/font_resolver.h"
#include "platform/text/font_api.h"
#include "platform/text/freetype.h"

#include FT_OUTLINE_H

namespace narv::platform {

namespace {

constexpr int kMaxFontSize = 512;
constexpr int kMaxEdge = 9;
constexpr int kBoldThickness = 7;
constexpr size_t kMinCacheChars = 64;
// Fonts of handles deleted all at once, kept to be handed out again.
constexpr size_t kSpareFonts = 16;

struct TextSystem {
  FontSpec defaults;  // the default font's settings, and the defaults of -1 arguments
  std::unique_ptr<Font> defaultFont;
  bool defaultDirty = true;
  size_t cacheChars = 256;
  // A default face still to be chosen: the first of these found, else the
  // last resort.
  bool choicePending = false;
  std::vector<std::string> choiceFaces;
  std::string choiceOtherwise;
  // The fonts of the handles that the last deletions of every handle took,
  // the most recent last. The message texts delete all their handles at
  // once whenever a face cannot be made, a game is loaded or the title
  // comes back, and ask for the same fonts again at once: a spare one that
  // answers the request is handed out as it is, its face open and its
  // glyphs rendered, rather than opened and rendered anew.
  std::vector<std::unique_ptr<Font>> spare;
};

TextSystem& Text();

// The default settings, a pending choice of the face made first.
const FontSpec& Defaults() {
  SettleDefaultFace();
  return Text().defaults;
}

void ShutDownText() {
  Fonts().Clear();
  Text() = TextSystem{};
  ShutDownFontResolver();
}

TextSystem& Text() {
  static TextSystem t;
  static bool hooked = false;
  if (!hooked) {
    hooked = true;
    AddShutdownHook(&ShutDownText);
  }
  return t;
}

bool KnownType(int type) {
  switch (type) {
    case kDxFontTypeNormal:
    case kDxFontTypeEdge:
    case kDxFontTypeAntialiasing:
    case kDxFontTypeAntialiasingEdge:
    case kDxFontTypeAntialiasing8x8:
    case kDxFontTypeAntialiasing8x8Edge:
      return true;
    default:
      return false;
  }
}

FT_Pos Round26(FT_Pos v) { return (v + 32) >> 6; }

void SetItalic(FT_Face face) {
  FT_Matrix shear{0x10000, 0x3333, 0, 0x10000};  // a slant of 0.2
  FontLib().FT_Set_Transform(face, &shear, nullptr);
}

void CopyBitmap(const FT_Bitmap& bm, Coverage* out) {
  out->Allocate(static_cast<int>(bm.width), static_cast<int>(bm.rows));
  for (int y = 0; y < out->h; ++y) {
    const unsigned char* src = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
    uint8_t* dst = out->Row(y);
    if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
      for (int x = 0; x < out->w; ++x) dst[x] = (src[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
    } else {
      std::memcpy(dst, src, static_cast<size_t>(out->w));
    }
  }
}

// Without any face the game's text draws as nothing; the player hears why
// once, with the packages that hold the faces looked for.
void SayNoFontFound(const std::string& asked) {
  static bool said = false;
  if (said) return;
  said = true;
  std::string faces;
  if (!asked.empty()) faces = "\"" + asked + "\"";
  for (auto f : FallbackFamilies()) faces += (faces.empty() ? "" : ", ") + std::string(f);
  std::fprintf(stderr,
               "font: no font found for the game's text (looked for %s); the Debian packages "
               "fonts-ipafont-gothic fonts-ipafont-mincho fonts-dejavu-core hold them\n",
               faces.c_str());
  std::fflush(stderr);
}

}  // namespace

HandleTable<std::unique_ptr<Font>>& Fonts() {
  static HandleTable<std::unique_ptr<Font>> table(kKindFont, kFontCapacity);
  [[maybe_unused]] static const bool registered = (RegisterKindDeleter(kKindFont, &DeleteFontHandle), true);
  return table;
}

int DeleteFontHandle(int handle) { return Fonts().Remove(handle) ? 0 : -1; }

Font* FontOf(int handle) {
  auto* f = Fonts().Get(handle);
  return f ? f->get() : nullptr;
}

std::unique_ptr<Font> Font::Open(const FontSpec& request) {
  std::shared_ptr<FT_LibraryRec_> lib = SharedFreeTypeLibrary();
  if (!lib) return nullptr;
  const bool bold = request.thickness >= kBoldThickness;
  std::optional<FaceFile> file;
  if (!request.face.empty()) file = FindFace(request.face, bold);
  if (!file && !Defaults().face.empty()) file = FindFace(Defaults().face, bold);
  if (!file) file = FallbackFace(bold);
  if (!file) {
    SayNoFontFound(request.face.empty() ? Defaults().face : request.face);
    return nullptr;
  }

  const bool mono = request.type == kDxFontTypeNormal || request.type == kDxFontTypeEdge;
  const int edge = (request.type & 1) ? std::clamp(request.edge, 0, kMaxEdge) : 0;
  auto& spare = Text().spare;
  for (auto it = spare.rbegin(); it != spare.rend(); ++it) {
    if ((*it)->Answers(*file, request.size, bold, request.italic, mono, edge)) {
      std::unique_ptr<Font> again = std::move(*it);
      spare.erase(std::next(it).base());
      return again;
    }
  }

  std::unique_ptr<Font> font(new Font());
  font->library_ = std::move(lib);
  if (OpenFaceFile(font->library_.get(), *file, &font->face_) != 0) {
    font->face_ = nullptr;
    return nullptr;
  }
  if (FontLib().FT_Set_Pixel_Sizes(font->face_, 0, static_cast<FT_UInt>(request.size)) != 0) return nullptr;
  font->path_ = file->path;
  font->index_ = file->index;
  font->family_ = file->family;
  font->size_ = request.size;
  font->bold_ = bold;
  font->italic_ = request.italic;
  font->embolden_ = bold && !file->bold;
  font->mono_ = mono;
  font->edge_ = edge;
  const FT_Size_Metrics& m = font->face_->size->metrics;
  font->ascent_ = static_cast<int>(Round26(m.ascender));
  font->descent_ = static_cast<int>(Round26(-m.descender));
  if (font->ascent_ + font->descent_ <= 0) font->ascent_ = request.size;
  if (request.italic) SetItalic(font->face_);
  return font;
}

bool Font::Answers(const FaceFile& file, int size, bool bold, bool italic, bool mono, int edge) const {
  return path_ == file.path && index_ == file.index && size_ == size && bold_ == bold && italic_ == italic &&
         mono_ == mono && edge_ == edge;
}

Font::~Font() {
  cache_.Clear();
  if (fallback_) FontLib().FT_Done_Face(fallback_);
  if (face_) FontLib().FT_Done_Face(face_);
}

FT_Face Font::Fallback() {
  if (fallbackTried_) return fallback_;
  fallbackTried_ = true;
  const auto file = FallbackFace(bold_);
  if (!file || file->path == path_) return nullptr;
  FT_Face face = nullptr;
  if (OpenFaceFile(library_.get(), *file, &face) != 0) return nullptr;
  if (FontLib().FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size_)) != 0) {
    FontLib().FT_Done_Face(face);
    return nullptr;
  }
  if (italic_) SetItalic(face);
  fallback_ = face;
  fallbackEmbolden_ = bold_ && !file->bold;
  return fallback_;
}

bool Font::Covers(char32_t c) {
  if (FontLib().FT_Get_Char_Index(face_, c) != 0) return true;
  FT_Face fb = Fallback();
  return fb && FontLib().FT_Get_Char_Index(fb, c) != 0;
}

const Glyph& Font::Get(char32_t c) {
  if (const Glyph* g = cache_.Find(c)) return *g;
  return *cache_.Insert(c, Render(c), std::max(Text().cacheChars, kMinCacheChars));
}

std::unique_ptr<Glyph> Font::Render(char32_t c) {
  auto g = std::make_unique<Glyph>();
  FT_Face face = face_;
  bool embolden = embolden_;
  FT_UInt index = FontLib().FT_Get_Char_Index(face_, c);
  if (index == 0) {
    // Latin faces lack kana and kanji; draw those from the Japanese face
    // rather than as empty boxes, as the system's font linking does.
    if (FT_Face fb = Fallback()) {
      if (const FT_UInt i = FontLib().FT_Get_Char_Index(fb, c)) {
        face = fb;
        index = i;
        embolden = fallbackEmbolden_;
      }
    }
  }
  // Light hinting for every type, monochrome ones included, so glyph shapes
  // and advances agree between the plain and the antialiased types.
  const FT_Int32 flags = FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT;
  if (FontLib().FT_Load_Glyph(face, index, flags) == 0) {
    FT_GlyphSlot slot = face->glyph;
    FT_Pos advance = slot->advance.x;
    if (embolden && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
      // A face without a bold file is thickened by about a 24th of its size.
      const FT_Pos strength = std::max<FT_Pos>(64, FontLib().FT_MulFix(face->units_per_EM, face->size->metrics.y_scale) / 24);
      FontLib().FT_Outline_Embolden(&slot->outline, strength);
      advance += strength;
    }
    g->advance = static_cast<int>(Round26(advance));
    if (FontLib().FT_Render_Glyph(slot, mono_ ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) == 0) {
      CopyBitmap(slot->bitmap, &g->fill);
      g->fill.left = slot->bitmap_left;
      g->fill.top = slot->bitmap_top;
    }
  }
  if (edge_ > 0) DilateCoverage(g->fill, edge_, &g->edge);
  return g;
}

void SettleDefaultFace() {
  auto& t = Text();
  if (!t.choicePending) return;
  t.choicePending = false;
  std::string chosen = t.choiceOtherwise;
  for (const std::string& face : t.choiceFaces) {
    if (FindFace(face, false)) {
      chosen = face;
      break;
    }
  }
  t.choiceFaces.clear();
  t.defaults.face = std::move(chosen);
  t.defaultDirty = true;
}

Font* DefaultFont() {
  auto& t = Text();
  SettleDefaultFace();
  if (t.defaultDirty || !t.defaultFont) {
    t.defaultFont = Font::Open(t.defaults);
    t.defaultDirty = false;
  }
  return t.defaultFont.get();
}

}  // namespace narv::platform

using namespace narv::platform;

// The default font is opened again when its face is named (a font registered
// since may answer the name now) and when its size, type or thickness
// changes, not when they are set as they are: callers set them every frame
// they draw with it.
int DxChangeDefaultFont(const char* face, int) noexcept {
  if (!face) return -1;
  try {
    auto& t = Text();
    t.choicePending = false;
    t.choiceFaces.clear();
    t.defaults.face = face;
    t.defaultDirty = true;
    return 0;
  } catch (...) {
    return -1;
  }
}

int DxChangeDefaultFontToFirstFound(const char* const* faces, int count, const char* otherwise, int) noexcept {
  if (!otherwise || count < 0 || (count > 0 && !faces)) return -1;
  try {
    auto& t = Text();
    std::vector<std::string> list;
    for (int i = 0; i < count; ++i) {
      if (faces[i]) list.emplace_back(faces[i]);
    }
    t.choiceFaces = std::move(list);
    t.choiceOtherwise = otherwise;
    t.choicePending = true;
    t.defaultDirty = true;
    return 0;
  } catch (...) {
    return -1;
  }
}

std::string DxDefaultFontName() noexcept {
  try {
    return Defaults().face;
  } catch (...) {
    return {};
  }
}

int DxSetDefaultFontSize(int size) noexcept {
  if (size <= 0 || size > kMaxFontSize) return -1;
  auto& t = Text();
  if (t.defaults.size == size) return 0;
  t.defaults.size = size;
  t.defaultDirty = true;
  return 0;
}

int DxSetDefaultFontType(int type) noexcept {
  if (!KnownType(type)) return -1;
  auto& t = Text();
  if (t.defaults.type == type) return 0;
  t.defaults.type = type;
  t.defaultDirty = true;
  return 0;
}

int DxSetDefaultFontThickness(int thickness) noexcept {
  auto& t = Text();
  if (t.defaults.thickness == std::clamp(thickness, 0, 10)) return 0;
  t.defaults.thickness = std::clamp(thickness, 0, 10);
  t.defaultDirty = true;
  return 0;
}

int DxSetFontCacheCharCount(int n) noexcept {
  if (n <= 0) return -1;
  Text().cacheChars = static_cast<size_t>(n);
  return 0;
}

int DxFontExists(const char* face, int) noexcept {
  if (!face) return 0;
  try {
    return FindFace(face, false) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

int CreateFontToHandle(const char* face, int size, int thick, int type, int, int edge, int italic, int) noexcept {
  try {
    const FontSpec& d = Defaults();
    FontSpec request;
    request.face = (face && *face) ? face : d.face;
    request.size = size == -1 ? d.size : size;
    request.thickness = thick == -1 ? d.thickness : std::clamp(thick, 0, 10);
    request.type = type == -1 ? d.type : type;
    request.edge = edge == -1 ? d.edge : std::clamp(edge, 0, kMaxEdge);
    request.italic = italic != 0;
    if (request.size <= 0 || request.size > kMaxFontSize || !KnownType(request.type)) return -1;
    auto font = Font::Open(request);
    if (!font) return -1;
    return Fonts().Add(std::move(font));
  } catch (...) {
    return -1;
  }
}

int DxIsFontHandleValid(int font) noexcept { return FontOf(font) ? 1 : 0; }

int DxFontUsesGlyphCache(int font) noexcept { return FontOf(font) ? 1 : 0; }

int DxDeleteAllFonts() noexcept {
  try {
    auto& spare = Text().spare;
    Fonts().ForEach([&spare](int, std::unique_ptr<Font>& font) {
      if (font) spare.push_back(std::move(font));
    });
    if (spare.size() > kSpareFonts) spare.erase(spare.begin(), spare.end() - kSpareFonts);
  } catch (...) {
    Text().spare.clear();
  }
  Fonts().Clear();
  return 0;
}

// A pending choice of the default face is made with the fonts it was asked
// among.
// Faces found by name may be other files afterwards: the spare fonts go.
bool SvcAddPrivateFont(const char* path) noexcept {
  try {
    narv::platform::Text().spare.clear();
    narv::platform::SettleDefaultFace();
    return narv::platform::AddPrivateFontFile(path);
  } catch (...) {
    return false;
  }
}

bool SvcRemovePrivateFont(const char* path) noexcept {
  try {
    narv::platform::Text().spare.clear();
    narv::platform::SettleDefaultFace();
    return narv::platform::RemovePrivateFontFile(path);
  } catch (...) {
    return false;
  }
}
