#include "platform/text/font_resolver.h"

#include <fontconfig/fontconfig.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/files/game_file_source.h"
#include "platform/files/stream_provider.h"
#include "platform/services.h"
#include "platform/services_fonts.h"
#include "platform/state/state.h"
#include "platform/text/font_api.h"
#include "platform/text/freetype.h"

#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H

namespace narv::platform {
namespace {

std::shared_ptr<FT_LibraryRec_> g_library;

// Families of the font packages the test machines install; a headless run
// looks at no other installed font.
constexpr std::array<std::string_view, 7> kHeadlessFamilies = {
    "ipagothic", "ipapgothic", "ipamincho", "ipapmincho", "dejavusans", "dejavusansmono", "dejavuserif",
};

enum class AliasGroup { kJpGothic, kJpPGothic, kJpMincho, kJpPMincho, kKorean, kSimplified, kTraditional,
                        kLatinSans, kLatinSerif, kLatinMono };

struct Alias {
  std::string_view face;
  AliasGroup group;
};

// The face names games and the system screens ask for. Each group lists the
// installed families to try, best first; the last entries fall back to a face
// that has the characters, if not the look.
constexpr Alias kAliases[] = {
    {"MS Gothic", AliasGroup::kJpGothic},
    {"ＭＳ ゴシック", AliasGroup::kJpGothic},
    {"MS UI Gothic", AliasGroup::kJpGothic},
    {"MS PGothic", AliasGroup::kJpPGothic},
    {"ＭＳ Ｐゴシック", AliasGroup::kJpPGothic},
    {"Meiryo", AliasGroup::kJpPGothic},
    {"メイリオ", AliasGroup::kJpPGothic},
    {"Meiryo UI", AliasGroup::kJpPGothic},
    {"Yu Gothic", AliasGroup::kJpPGothic},
    {"Yu Gothic UI", AliasGroup::kJpPGothic},
    {"游ゴシック", AliasGroup::kJpPGothic},
    {"MS Mincho", AliasGroup::kJpMincho},
    {"ＭＳ 明朝", AliasGroup::kJpMincho},
    {"MS PMincho", AliasGroup::kJpPMincho},
    {"ＭＳ Ｐ明朝", AliasGroup::kJpPMincho},
    {"Yu Mincho", AliasGroup::kJpPMincho},
    {"游明朝", AliasGroup::kJpPMincho},
    {"Malgun Gothic", AliasGroup::kKorean},
    {"맑은 고딕", AliasGroup::kKorean},
    {"Gulim", AliasGroup::kKorean},
    {"굴림", AliasGroup::kKorean},
    {"Batang", AliasGroup::kKorean},
    {"바탕", AliasGroup::kKorean},
    {"Dotum", AliasGroup::kKorean},
    {"Microsoft YaHei", AliasGroup::kSimplified},
    {"微软雅黑", AliasGroup::kSimplified},
    {"SimHei", AliasGroup::kSimplified},
    {"黑体", AliasGroup::kSimplified},
    {"SimSun", AliasGroup::kSimplified},
    {"宋体", AliasGroup::kSimplified},
    {"SimSun-ExtB", AliasGroup::kSimplified},
    {"中易宋体", AliasGroup::kSimplified},
    {"KaiTi", AliasGroup::kSimplified},
    {"楷体", AliasGroup::kSimplified},
    {"Microsoft JhengHei", AliasGroup::kTraditional},
    {"微軟正黑體", AliasGroup::kTraditional},
    {"PMingLiU", AliasGroup::kTraditional},
    {"MingLiU", AliasGroup::kTraditional},
    {"新細明體", AliasGroup::kTraditional},
    {"Arial", AliasGroup::kLatinSans},
    {"Segoe UI", AliasGroup::kLatinSans},
    {"Tahoma", AliasGroup::kLatinSans},
    {"Verdana", AliasGroup::kLatinSans},
    {"MS Sans Serif", AliasGroup::kLatinSans},
    {"System", AliasGroup::kLatinSans},
    {"Times New Roman", AliasGroup::kLatinSerif},
    {"MS Serif", AliasGroup::kLatinSerif},
    {"Courier New", AliasGroup::kLatinMono},
    {"Consolas", AliasGroup::kLatinMono},
};

std::vector<std::string_view> GroupFamilies(AliasGroup g) {
  switch (g) {
    case AliasGroup::kJpGothic:
      return {"IPAGothic", "IPAPGothic", "Noto Sans Mono CJK JP", "Noto Sans CJK JP", "VL Gothic", "TakaoGothic"};
    case AliasGroup::kJpPGothic:
      return {"IPAPGothic", "IPAGothic", "Noto Sans CJK JP", "VL PGothic", "TakaoPGothic"};
    case AliasGroup::kJpMincho:
      return {"IPAMincho", "IPAPMincho", "Noto Serif CJK JP", "TakaoMincho", "IPAGothic"};
    case AliasGroup::kJpPMincho:
      return {"IPAPMincho", "IPAMincho", "Noto Serif CJK JP", "TakaoPMincho", "IPAPGothic"};
    case AliasGroup::kKorean:
      return {"Noto Sans CJK KR", "NanumGothic", "UnDotum", "IPAGothic"};
    case AliasGroup::kSimplified:
      return {"Noto Sans CJK SC", "WenQuanYi Zen Hei", "WenQuanYi Micro Hei", "IPAGothic"};
    case AliasGroup::kTraditional:
      return {"Noto Sans CJK TC", "AR PL UMing TW", "WenQuanYi Zen Hei", "IPAGothic"};
    case AliasGroup::kLatinSans:
      return {"Liberation Sans", "DejaVu Sans"};
    case AliasGroup::kLatinSerif:
      return {"Liberation Serif", "DejaVu Serif"};
    case AliasGroup::kLatinMono:
      return {"Liberation Mono", "DejaVu Sans Mono"};
  }
  return {};
}

struct InstalledFace {
  std::string path;
  int index = 0;
  std::string family;  // the English family name, else the first
  int weight = FC_WEIGHT_REGULAR;
  int slant = FC_SLANT_ROMAN;
  int width = FC_WIDTH_NORMAL;
  bool headlessVisible = false;
};

using FamilyIndex = std::map<std::string, std::vector<InstalledFace>>;

// Every installed family, keyed by each of its normalised names. Built once:
// the installed set does not change while a game runs.
const FamilyIndex& Installed() {
  static const FamilyIndex index = [] {
    FamilyIndex out;
    if (!LoadFontLibraries() || !FontLib().FcInit()) return out;
    FcPattern* pat = FontLib().FcPatternCreate();
    FcObjectSet* os =
        FontLib().FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT, FC_WIDTH, nullptr);
    FcFontSet* set = (pat && os) ? FontLib().FcFontList(nullptr, pat, os) : nullptr;
    for (int i = 0; set && i < set->nfont; ++i) {
      FcPattern* p = set->fonts[i];
      FcChar8* file = nullptr;
      if (FontLib().FcPatternGetString(p, FC_FILE, 0, &file) != FcResultMatch) continue;
      InstalledFace face;
      face.path = reinterpret_cast<const char*>(file);
      FontLib().FcPatternGetInteger(p, FC_INDEX, 0, &face.index);
      FontLib().FcPatternGetInteger(p, FC_WEIGHT, 0, &face.weight);
      FontLib().FcPatternGetInteger(p, FC_SLANT, 0, &face.slant);
      FontLib().FcPatternGetInteger(p, FC_WIDTH, 0, &face.width);
      std::vector<std::string> names;
      FcChar8* fam = nullptr;
      // The listing puts the names in the desktop language first; the name
      // a face is known by is the English one, so it reads the same on
      // every desktop.
      bool english = false;
      for (int n = 0; FontLib().FcPatternGetString(p, FC_FAMILY, n, &fam) == FcResultMatch; ++n) {
        names.push_back(NormalizeFaceName(reinterpret_cast<const char*>(fam)));
        FcChar8* lang = nullptr;
        const bool en = FontLib().FcPatternGetString(p, FC_FAMILYLANG, n, &lang) == FcResultMatch &&
                        std::string_view(reinterpret_cast<const char*>(lang)) == "en";
        if (n == 0 || (en && !english)) face.family = reinterpret_cast<const char*>(fam);
        english = english || en;
      }
      for (const auto& n : names) {
        if (std::find(kHeadlessFamilies.begin(), kHeadlessFamilies.end(), n) != kHeadlessFamilies.end()) {
          face.headlessVisible = true;
        }
      }
      for (const auto& n : names) out[n].push_back(face);
    }
    if (set) FontLib().FcFontSetDestroy(set);
    if (os) FontLib().FcObjectSetDestroy(os);
    if (pat) FontLib().FcPatternDestroy(pat);
    return out;
  }();
  return index;
}

bool HeadlessRun() {
  const auto& s = State();
  return s.started ? s.headless : WantHeadless(s.env);
}

// The plainest face of a family: upright, normal width, the weight nearest
// to regular (or bold), ties broken by path so every machine picks alike.
std::optional<FaceFile> PickInstalled(const std::string& normalized, bool bold) {
  const auto& index = Installed();
  auto it = index.find(normalized);
  if (it == index.end()) return std::nullopt;
  const bool headless = HeadlessRun();
  const int wantWeight = bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR;
  const InstalledFace* best = nullptr;
  long bestScore = LONG_MAX;
  for (const auto& f : it->second) {
    if (headless && !f.headlessVisible) continue;
    const long score = (f.slant != FC_SLANT_ROMAN ? 100000L : 0L) + std::abs(f.width - FC_WIDTH_NORMAL) * 1000L +
                       std::abs(f.weight - wantWeight);
    if (!best || score < bestScore || (score == bestScore && f.path < best->path)) {
      best = &f;
      bestScore = score;
    }
  }
  if (!best) return std::nullopt;
  return FaceFile{best->path, best->index, best->family, best->weight >= FC_WEIGHT_DEMIBOLD, false};
}

// ---- Private fonts ----------------------------------------------------------

struct PrivateFace {
  // The file's path as found, made absolute without resolving links, so
  // later changes of the current folder do not matter.
  std::string path;
  int index = 0;
  std::string family;
  std::vector<std::string> names;  // normalised, localised ones included
  bool bold = false;
  bool packed = false;
};

std::vector<PrivateFace>& PrivateFaces() {
  static std::vector<PrivateFace> faces;
  return faces;
}

// A game font file open through the file layer, shared by every face opened
// from it: one descriptor, or one decoded copy of a file an archive holds,
// however many fonts use it. FreeType reads it piecewise through the
// faces' streams; reads through the descriptor answer short, never fault,
// when another program cuts the file meanwhile.
struct GameFontFile {
  GameFontFile(const std::string& path, bool packed) : source(path), packed(packed) {}
  ~GameFontFile() {
    if (counted) OpenCount().fetch_sub(1);
  }
  static std::atomic<int>& OpenCount() {
    static std::atomic<int> count{0};
    return count;
  }
  std::mutex lock;
  GameFileSource source;
  const bool packed;  // decoded into memory by the file layer
  bool counted = false;
  uint64_t lastUse = 0;
};

// The files opened stay open, not only while faces hold them: the message
// fonts are all closed at once whenever their handles are cleared, and the
// next text would open every file again and decode every packed one anew.
// Files no face holds are let go, the least recently used first, beyond a
// number of files, and packed ones beyond a small budget of decoded bytes:
// a packed font that no text uses would otherwise hold its whole decoded
// file for the run. One let go is opened (and decoded) again when a text
// asks for it.
constexpr size_t kKeptFontFiles = 64;

struct OpenFontFiles {
  std::mutex lock;
  std::map<std::string, std::shared_ptr<GameFontFile>> byPath;
  uint64_t uses = 0;
};

OpenFontFiles& OpenFonts() {
  static OpenFontFiles* files = new OpenFontFiles;  // faces may outlive the statics
  return *files;
}

// Called with the lock held, whenever a file is opened and whenever a face
// lets one go.
void KeepWithinBounds(OpenFontFiles& open) {
  const auto end = open.byPath.end();
  for (;;) {
    int64_t idlePackedBytes = 0;
    auto idlest = end, idlestPacked = end;
    for (auto it = open.byPath.begin(); it != end; ++it) {
      const GameFontFile& file = *it->second;
      if (it->second.use_count() != 1) continue;  // a face holds it
      if (idlest == end || file.lastUse < idlest->second->lastUse) idlest = it;
      if (!file.packed) continue;
      idlePackedBytes += file.source.Size();
      if (idlestPacked == end || file.lastUse < idlestPacked->second->lastUse) idlestPacked = it;
    }
    if (open.byPath.size() > kKeptFontFiles && idlest != end) {
      open.byPath.erase(idlest);
    } else if (idlePackedBytes > kKeptIdlePackedFontBytes) {
      open.byPath.erase(idlestPacked);
    } else {
      return;
    }
  }
}

std::shared_ptr<GameFontFile> OpenGameFontFile(const std::string& path, bool packed) {
  auto& open = OpenFonts();
  std::lock_guard<std::mutex> guard(open.lock);
  std::shared_ptr<GameFontFile>& kept = open.byPath[path];
  if (!kept) {
    auto file = std::make_shared<GameFontFile>(path, packed);
    if (!file->source.Open()) {
      open.byPath.erase(path);
      return nullptr;
    }
    file->counted = true;
    GameFontFile::OpenCount().fetch_add(1);
    kept = std::move(file);
  }
  kept->lastUse = ++open.uses;
  std::shared_ptr<GameFontFile> file = kept;
  KeepWithinBounds(open);
  return file;
}

// Lets the file of `path` go once no face holds it any more.
void ForgetGameFontFile(const std::string& path) {
  auto& open = OpenFonts();
  std::lock_guard<std::mutex> guard(open.lock);
  open.byPath.erase(path);
}

// The stream of one face: FreeType closes it with the face (or at once when
// the face cannot be opened).
struct FaceStream {
  FT_StreamRec rec{};
  std::shared_ptr<GameFontFile> file;
};

// A read of `count` bytes at `offset`, or a seek when `count` is 0 (then 0
// is success).
unsigned long ReadFaceStream(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count) {
  auto* face = static_cast<FaceStream*>(stream->descriptor.pointer);
  std::lock_guard<std::mutex> guard(face->file->lock);
  GameFileSource& source = face->file->source;
  if (offset > static_cast<uint64_t>(INT64_MAX) || source.SeekTo(static_cast<int64_t>(offset)) < 0) {
    return count == 0 ? 1 : 0;
  }
  if (count == 0) return 0;
  const int64_t got = source.Read(buffer, static_cast<int64_t>(std::min<unsigned long>(count, INT64_MAX)));
  return got > 0 ? static_cast<unsigned long>(got) : 0;
}

void CloseFaceStream(FT_Stream stream) {
  delete static_cast<FaceStream*>(stream->descriptor.pointer);
  // Its file may be held by no face now.
  auto& open = OpenFonts();
  std::lock_guard<std::mutex> guard(open.lock);
  KeepWithinBounds(open);
}

int OpenGameFace(FT_Library lib, const FaceFile& file, FT_Face* face) {
  std::shared_ptr<GameFontFile> font = OpenGameFontFile(file.path, file.packed);
  if (!font) return -1;
  auto* stream = new FaceStream;
  stream->file = std::move(font);
  stream->rec.size = static_cast<unsigned long>(stream->file->source.Size());
  stream->rec.descriptor.pointer = stream;
  stream->rec.read = &ReadFaceStream;
  stream->rec.close = &CloseFaceStream;
  FT_Open_Args args{};
  args.flags = FT_OPEN_STREAM;
  args.stream = &stream->rec;
  return FontLib().FT_Open_Face(lib, &args, file.index, face);
}

// The first bytes of the TrueType and OpenType forms FreeType reads: the
// sfnt versions of TrueType outlines (Windows', the 2.0 of some old Chinese
// fonts, and Apple's "true"), OpenType with CFF outlines ("OTTO"), and
// collections ("ttcf").
bool StartsAsFontFile(const uint8_t* b) {
  static constexpr uint8_t kTags[][4] = {{0x00, 0x01, 0x00, 0x00},
                                         {0x00, 0x02, 0x00, 0x00},
                                         {'t', 'r', 'u', 'e'},
                                         {'O', 'T', 'T', 'O'},
                                         {'t', 't', 'c', 'f'}};
  return std::any_of(std::begin(kTags), std::end(kTags), [b](const uint8_t(&t)[4]) { return std::memcmp(b, t, 4) == 0; });
}

// Name-table strings of the Unicode and Microsoft platforms are UTF-16BE.
std::string Utf16BeToUtf8(const FT_Byte* p, FT_UInt len) {
  std::u16string wide;
  for (FT_UInt i = 0; i + 1 < len; i += 2) wide += static_cast<char16_t>((p[i] << 8) | p[i + 1]);
  return SvcFromWide(0, wide);
}

// Every family name the face's name table gives, in any language: games
// name their fonts by the Japanese family name as often as by the Latin one.
std::vector<std::string> FamilyNames(FT_Face face) {
  std::vector<std::string> names;
  auto add = [&names](const std::string& n) {
    const std::string norm = NormalizeFaceName(n);
    if (!norm.empty() && std::find(names.begin(), names.end(), norm) == names.end()) names.push_back(norm);
  };
  if (face->family_name) add(face->family_name);
  const FT_UInt count = FontLib().FT_Get_Sfnt_Name_Count(face);
  for (FT_UInt i = 0; i < count; ++i) {
    FT_SfntName n;
    if (FontLib().FT_Get_Sfnt_Name(face, i, &n) != 0) continue;
    if (n.name_id != TT_NAME_ID_FONT_FAMILY && n.name_id != TT_NAME_ID_TYPOGRAPHIC_FAMILY) continue;
    if (n.platform_id == TT_PLATFORM_MICROSOFT || n.platform_id == TT_PLATFORM_APPLE_UNICODE) {
      add(Utf16BeToUtf8(n.string, n.string_len));
    } else if (n.platform_id == TT_PLATFORM_MACINTOSH && n.encoding_id == TT_MAC_ID_ROMAN) {
      std::string ascii;
      for (FT_UInt k = 0; k < n.string_len; ++k) {
        if (n.string[k] < 0x80) ascii += char(n.string[k]);
      }
      add(ascii);
    }
  }
  return names;
}

// A file removed from disk can still be unregistered by the name it had.
std::string LexicalAbsolutePath(const std::string& p) {
  if (!p.empty() && p[0] == '/') return p;
  char buf[PATH_MAX];
  if (!::getcwd(buf, sizeof buf)) return p;
  return std::string(buf) + "/" + p;
}

std::optional<FaceFile> PickPrivate(const std::string& normalized, bool bold) {
  const PrivateFace* best = nullptr;
  for (const auto& f : PrivateFaces()) {
    if (std::find(f.names.begin(), f.names.end(), normalized) == f.names.end()) continue;
    if (!best || (f.bold == bold && best->bold != bold)) best = &f;
  }
  if (!best) return std::nullopt;
  return FaceFile{best->path, best->index, best->family, best->bold, true, best->packed};
}

const Alias* FindAlias(const std::string& normalized) {
  for (const auto& a : kAliases) {
    if (NormalizeFaceName(a.face) == normalized) return &a;
  }
  return nullptr;
}

std::optional<FaceFile> PickGroup(AliasGroup g, bool bold) {
  for (auto family : GroupFamilies(g)) {
    if (auto f = PickInstalled(NormalizeFaceName(family), bold)) return f;
  }
  return std::nullopt;
}

}  // namespace

std::shared_ptr<FT_LibraryRec_> SharedFreeTypeLibrary() {
  FT_Library lib = nullptr;
  if (!g_library && LoadFontLibraries() && FontLib().FT_Init_FreeType(&lib) == 0) {
    g_library.reset(lib, [](FT_Library l) { FontLib().FT_Done_FreeType(l); });
  }
  return g_library;
}

FT_Library FreeTypeLibrary() { return SharedFreeTypeLibrary().get(); }

std::string NormalizeFaceName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (size_t i = 0; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c == ' ' || c == '\t') continue;
    // U+3000, the ideographic blank.
    if (c == 0xE3 && i + 2 < name.size() && static_cast<unsigned char>(name[i + 1]) == 0x80 &&
        static_cast<unsigned char>(name[i + 2]) == 0x80) {
      i += 2;
      continue;
    }
    out += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : char(c);
  }
  return out;
}

std::optional<FaceFile> FindFace(std::string_view name, bool bold) {
  const std::string norm = NormalizeFaceName(name);
  if (norm.empty()) return std::nullopt;
  if (auto f = PickPrivate(norm, bold)) return f;
  if (auto f = PickInstalled(norm, bold)) return f;
  if (const Alias* a = FindAlias(norm)) return PickGroup(a->group, bold);
  return std::nullopt;
}

std::optional<FaceFile> FallbackFace(bool bold) {
  if (auto f = PickGroup(AliasGroup::kJpGothic, bold)) return f;
  return PickGroup(AliasGroup::kLatinSans, bold);
}

std::vector<std::string_view> FallbackFamilies() {
  std::vector<std::string_view> out = GroupFamilies(AliasGroup::kJpGothic);
  for (auto f : GroupFamilies(AliasGroup::kLatinSans)) out.push_back(f);
  return out;
}

int OpenFaceFile(const FaceFile& file, FT_Face* face) { return OpenFaceFile(FreeTypeLibrary(), file, face); }

int OpenFaceFile(FT_Library lib, const FaceFile& file, FT_Face* face) {
  if (!lib) return -1;
  if (file.game) return OpenGameFace(lib, file, face);
  return FontLib().FT_New_Face(lib, file.path.c_str(), file.index, face);
}

bool AddPrivateFontFile(const char* path) {
  if (!path || !*path) return false;
  // Game folders name their files with any case and either separator; the
  // name as found (as given, for a font inside an archive) is the one the
  // font is known and removed by.
  const std::string resolved = SvcResolvePath(path);
  const std::string key = LexicalAbsolutePath(resolved.empty() ? std::string(path) : resolved);
  auto& faces = PrivateFaces();
  if (std::any_of(faces.begin(), faces.end(), [&](const PrivateFace& f) { return f.path == key; })) return true;
  // The file comes through the file layer, from an archive or from a file
  // inside the game folder: a named pipe, a device or a link leading out of
  // the folder is refused there without waiting, and neither FreeType nor
  // the face lookup by family name ever opens a game font by its name. Its
  // first bytes say whether it is a font at all before anything more of it
  // is read; a file an archive holds is decoded whole to be read, so one
  // larger than any font is refused before it is decoded.
  int64_t size = 0;
  bool inArchive = false;
  if (PeekGameFile(key.c_str(), nullptr, 0, &size, &inArchive) < 0) return false;
  if (inArchive && size > kMaxArchivedFontBytes) return false;
  uint8_t head[4];
  if (PeekGameFile(key.c_str(), head, sizeof head, &size, &inArchive) != sizeof head || !StartsAsFontFile(head)) {
    return false;
  }
  FT_Library lib = FreeTypeLibrary();
  if (!lib) return false;
  // The names are kept, and the file of a packed font while it fits in the
  // budget of files no face holds: a text that soon asks for its face reads
  // what was decoded now. A loose file is closed again (its names are all
  // that registration needs of it), and opened when a text first needs it.
  std::vector<PrivateFace> found;
  FT_Face first = nullptr;
  FT_Long count = 1;
  for (FT_Long i = 0; i < count; ++i) {
    FT_Face face = nullptr;
    if (OpenFaceFile(lib, FaceFile{key, static_cast<int>(i), {}, false, true, inArchive}, &face) != 0) break;
    count = face->num_faces;
    PrivateFace pf;
    pf.path = key;
    pf.index = static_cast<int>(i);
    pf.family = face->family_name ? face->family_name : "";
    pf.names = FamilyNames(face);
    pf.bold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    pf.packed = inArchive;
    if (first) {
      FontLib().FT_Done_Face(face);
    } else {
      first = face;
    }
    if (!pf.names.empty()) found.push_back(std::move(pf));
  }
  if (first) FontLib().FT_Done_Face(first);
  if (found.empty() || !inArchive) ForgetGameFontFile(key);
  if (found.empty()) return false;
  faces.insert(faces.end(), found.begin(), found.end());
  return true;
}

bool RemovePrivateFontFile(const char* path) {
  if (!path || !*path) return false;
  const std::string resolved = SvcResolvePath(path);
  const std::string key = LexicalAbsolutePath(resolved.empty() ? std::string(path) : resolved);
  auto& faces = PrivateFaces();
  const auto before = faces.size();
  faces.erase(std::remove_if(faces.begin(), faces.end(), [&](const PrivateFace& f) { return f.path == key; }),
              faces.end());
  // Fonts made from it keep reading it until they are deleted.
  ForgetGameFontFile(key);
  return faces.size() != before;
}

int OpenGameFontFiles() { return GameFontFile::OpenCount().load(); }

void ShutDownFontResolver() {
  PrivateFaces().clear();
  // A font held past the shut-down (as the debug window holds its own)
  // reads no game file after it: its glyphs not drawn yet fail.
  {
    auto& open = OpenFonts();
    std::lock_guard<std::mutex> guard(open.lock);
    for (auto& [path, file] : open.byPath) {
      std::lock_guard<std::mutex> reading(file->lock);
      file->source.Close();
    }
    open.byPath.clear();
  }
  g_library.reset();
}

}  // namespace narv::platform
