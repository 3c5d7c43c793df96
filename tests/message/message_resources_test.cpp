/*
 * Checks how message text picks its font faces, types and zoom, how it caches font handles, and
 * how it fills its icon table. Font choices come from the option bytes and face names in
 * g_BasicData, so a test that varies them writes them before SelectDefaultFonts; the default face
 * itself is settled only at its first use. Results land in g_MessageResources and g_SystemState,
 * so the loops over font settings call ResetMessageResources for each case. The icon tests put
 * files in a temporary BasicData folder and let LoadMessageIcons ask a fake image source, which
 * records the requests.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "data/basic_data.h"
#include "message/message_text_support.h"
#include "state/game_state.h"
#include "platform/dx.h"
#include "platform/dx_images.h"
#include "platform/dx_text.h"

namespace narv::test {
namespace {

using Fonts = MessageTextTest;

// Which faces are installed depends on the machine, so a case passes when the chosen face is any
// one of its row. Row 101 expects the same three faces as locale 1 in the next test.
TEST_F(Fonts, DefaultFaceFollowsTheLocaleRemainder) {
  struct Case {
    int locale;
    std::vector<std::string> allowed;  // the faces the row may pick
  } cases[] = {
      {2, {"Malgun Gothic"}},  // every face of the row falls back to the first
      {101, {"Yu Gothic UI", "Meiryo", "MS Gothic"}},
      {static_cast<int8_t>(200), {"Yu Gothic UI", "Meiryo", "MS Gothic"}},  // -56 reads as Japanese
      {5, {"Arial", "Segoe UI", "Times New Roman", "MS Serif", "System"}},
      {6, {"Segoe UI", "Times New Roman", "MS Serif", "Arial"}},
  };
  for (const Case& c : cases) {
    ResetMessageResources();
    SetOption(kOptionLocaleRow, c.locale);
    SelectDefaultFonts();
    MessageResources& r = g_MessageResources;
    // This call makes the postponed choice. The default name, the system font and the slot faces
    // checked below are filled by it, so it has to come first.
    r.DefaultFace();
    EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), r.DefaultFontName), c.allowed.end())
        << c.locale << " chose " << r.DefaultFontName;
    EXPECT_EQ(r.TextCodePage, kUtf8CodePage);
    EXPECT_EQ(g_SystemState.message.SystemFontName, r.DefaultFontName);
    ASSERT_EQ(r.SlotFaces.size(), 4u);
    for (const std::string& face : r.SlotFaces) EXPECT_EQ(face, r.DefaultFontName);
  }
}

// The choice of the default face waits for its first use, and puts into
// the default face, the system font, the slots without a game face and the
// platform's default what choosing at once would have put there.
TEST_F(Fonts, TheDefaultFaceIsChosenAtItsFirstUseAsItWouldHaveBeenAtOnce) {
  // The expected face is worked out independently: the first of these that is installed, otherwise
  // MS Gothic without a check. The test therefore holds on machines with different fonts.
  const std::vector<std::string> tried = {"Yu Gothic UI", "Meiryo"};
  std::string expected = "MS Gothic";
  for (const std::string& face : tried) {
    if (DxFontExists(face.c_str(), -1)) {
      expected = face;
      break;
    }
  }
  using Use = std::function<void()>;
  const struct {
    const char* what;
    Use use;
  } kUses[] = {
      {"the default face read", [] { g_MessageResources.DefaultFace(); }},
      {"a font made", [] { EXPECT_GT(g_MessageResources.GetFontHandle(0, 16, 5, 0, 0), 0); }},
      {"a slot set", [] { SetFontSlot(3, ""); }},
      {"the platform's default asked for", [] { DxDefaultFontName(); }},
  };
  for (const auto& u : kUses) {
    ResetMessageResources();
    SetOption(kOptionLocaleRow, 1);
    // Grows the list to at least 7 entries and never shortens it. A slot's game face sits three
    // entries after its number: slot 1 at index 4, slot 2 at index 5.
    g_BasicData.strings.resize(std::max<size_t>(g_BasicData.strings.size(), 7));
    g_BasicData.strings[4] = "DejaVu Sans";  // slot 1
    SelectDefaultFonts();
    u.use();
    MessageResources& r = g_MessageResources;
    EXPECT_EQ(r.DefaultFace(), expected) << u.what;
    EXPECT_EQ(g_SystemState.message.SystemFontName, expected) << u.what;
    EXPECT_EQ(r.SlotFaces, (std::vector<std::string>{expected, "DejaVu Sans", expected, expected})) << u.what;
    EXPECT_EQ(DxDefaultFontName(), expected) << u.what;
  }

  // The state record replaced in between, as a reload does, keeps its own
  // system font; another default face named in between stays the platform's.
  ResetMessageResources();
  // The locale row set in the loop still applies, so the same face is expected. The two changes
  // that follow must fall between SelectDefaultFonts and DefaultFace, because the late choice has
  // to leave alone whatever changed in that gap.
  SelectDefaultFonts();
  g_SystemState.message.SystemFontName.clear();
  DxChangeDefaultFont("DejaVu Serif", -1);
  EXPECT_EQ(g_MessageResources.DefaultFace(), expected);
  EXPECT_EQ(g_SystemState.message.SystemFontName, "");
  EXPECT_EQ(DxDefaultFontName(), "DejaVu Serif");
}

TEST_F(Fonts, AnUnknownLocaleKeepsTheFaceAndGameFacesStay) {
  ResetMessageResources();
  SetOption(kOptionLocaleRow, 9);
  g_BasicData.strings.resize(std::max<size_t>(g_BasicData.strings.size(), 7));
  g_BasicData.strings[4] = "DejaVu Sans";  // slot 1
  SelectDefaultFonts();
  const MessageResources& r = g_MessageResources;
  EXPECT_EQ(r.DefaultFontName, "");
  // Slot 1 has its game face straight after SelectDefaultFonts, with no first use needed. The
  // slots without one stay empty as long as no default face is named.
  EXPECT_EQ(r.SlotFaces, (std::vector<std::string>{"", "DejaVu Sans", "", ""}));
}

// Settings 1 and 2 give the same types and glyph index and differ only in zoom, 100 against 200.
// The fixture has already selected fonts with setting 1, hence the reset before each case.
TEST_F(Fonts, GlyphSettingChoosesTypesAndZoom) {
  struct Case {
    int setting, plain, edged, glyph, zoom;
  } cases[] = {{0, 34, 35, 1, 100}, {1, 0, 1, 0, 100}, {2, 0, 1, 0, 200}};
  for (const Case& c : cases) {
    ResetMessageResources();
    SetOption(14, c.setting);
    SelectDefaultFonts();
    const MessageResources& r = g_MessageResources;
    EXPECT_EQ(r.ConfiguredFontTypes[0], c.plain) << c.setting;
    EXPECT_EQ(r.ConfiguredFontTypes[1], c.edged) << c.setting;
    EXPECT_EQ(r.ConfiguredGlyphIndex, c.glyph) << c.setting;
    EXPECT_EQ(r.TextZoom, c.zoom) << c.setting;
  }
}

TEST_F(Fonts, HandlesAreCachedUntilMoreThanAHundredWereMade) {
  MessageResources& r = g_MessageResources;
  // FontsMade is compared with a starting value because it is a running total: emptying the cache
  // does not set it back, while LiveHandleCount starts again.
  const int made = r.FontsMade;
  const int a = r.GetFontHandle(0, 20, 5, 0, -1);
  ASSERT_GT(a, 0);
  EXPECT_EQ(r.GetFontHandle(0, 20, 5, 0, -1), a);
  EXPECT_EQ(r.FontsMade, made + 1);
  // The row index is written out as its parts, all 0 here, and the font size 20 is the column.
  EXPECT_EQ(r.FontHandles[0 * 20 + 0 * 2 + 0][20], a);
  // Another edge width or glyph mode is another key.
  EXPECT_NE(r.GetFontHandle(0, 20, 5, 2, -1), a);
  EXPECT_NE(r.GetFontHandle(0, 20, 5, 0, 1), a);
  // Out-of-range edges and slots are held to the lists instead of indexing past them.
  EXPECT_GT(r.GetFontHandle(7, 12, 5, 40, 0), 0);
  EXPECT_GT(r.GetFontHandle(-1, 12, 5, -3, 0), 0);

  r.ClearFontHandles();
  // The limit is tested before a font is made. At the 101st request 100 handles are live, which is
  // not more than 100, so it is added; the request after that finds 101 and empties the cache,
  // even though size 5 was in it.
  for (int size = 1; size <= 101; ++size) ASSERT_GT(r.GetFontHandle(1, size, 5, 0, 0), 0);
  EXPECT_EQ(r.LiveHandleCount, 101);
  const int before = r.FontsMade;
  EXPECT_GT(r.GetFontHandle(1, 5, 5, 0, 0), 0);  // made before, but the cache is cleared first
  EXPECT_EQ(r.FontsMade, before + 1);
  EXPECT_EQ(r.LiveHandleCount, 1);
}

// A face that cannot be found still returns true; the failure shows only as status -1, with 0 for
// an empty name and 1 for a face that was found. The slot then takes its game face, or the default
// face if it has none, and the requested name is recorded in each case.
TEST_F(Fonts, SetFontSlotFallsBackAndRecordsTheRequest) {
  g_BasicData.strings.resize(std::max<size_t>(g_BasicData.strings.size(), 7));
  g_BasicData.strings[5] = "DejaVu Sans";  // the game's face of slot 2
  SelectDefaultFonts();
  const std::string fallback = g_MessageResources.DefaultFace();
  struct Case {
    int slot;
    std::string name, face;
    int status;
  } cases[] = {
      {2, "", "DejaVu Sans", 0},
      {2, "No Such Face 12345", "DejaVu Sans", -1},
      {1, "No Such Face 12345", fallback, -1},
      {1, "DejaVu Serif", "DejaVu Serif", 1},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(SetFontSlot(c.slot, c.name));
    EXPECT_EQ(g_MessageResources.SlotFaces[c.slot], c.face) << c.name;
    EXPECT_EQ(g_SystemState.message.FontSlotStatus[c.slot], c.status) << c.name;
    EXPECT_EQ(g_SystemState.message.FontRequests[c.slot], c.name);
  }
  // Slot 4 stands for the system font and has no entry in SlotFaces, which ends at 3. Slot 5 is
  // the first number refused.
  EXPECT_TRUE(SetFontSlot(4, "DejaVu Serif"));
  EXPECT_EQ(g_SystemState.message.SystemFontName, "DejaVu Serif");
  EXPECT_TRUE(SetFontSlot(4, "No Such Face 12345"));
  EXPECT_EQ(g_SystemState.message.SystemFontName, fallback);
  EXPECT_FALSE(SetFontSlot(5, "x"));
}

// Icon images of a fixed size per file, recorded as asked for.
class FakeIcons : public MessageGraphics {
 public:
  int LoadIcon(const std::string& file) override {
    asked.push_back(file);
    // The width counts the requests, this one included: the first image is 9 wide, the second 10.
    // A width in the icon table thus tells which request filled it.
    return DxCreateBlankImage(8 + static_cast<int>(asked.size()), 4);
  }
  std::vector<std::string> asked;
};

class Icons : public MessageTextTest {
 protected:
  void SetUp() override {
    // The base set-up resets the globals, so the folder and the image source are set after it.
    MessageTextTest::SetUp();
    g_RunSettings.dataFolderPath = dir_.Str() + "/";
    std::filesystem::create_directories(dir_.Path() / "BasicData");
    SetMessageGraphics(&icons_);
  }
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_.Path() / "BasicData" / name, std::ios::binary) << bytes;
  }
  std::map<int, int> Loaded() const {
    std::map<int, int> widths;
    const MessageResources& r = g_MessageResources;
    // Slots with a handle of 0 or less count as empty and are left out of the map.
    for (size_t i = 0; i < r.IconHandles.size(); ++i)
      if (r.IconHandles[i] > 0) widths[static_cast<int>(i)] = r.IconWidths[i];
    return widths;
  }
  TempDir dir_;
  FakeIcons icons_;
};

TEST_F(Icons, TheListNamesIconsByCharactersFourToSeven) {
  // The explicit length keeps the zero byte and the name after it in the string. Characters four
  // to seven of "icon0003.png" are "0003", giving slot 3; "ab" is too short, the empty line is
  // skipped, and the zero byte ends the list, so icon0099.png is not asked for.
  Write("EncodedIconList.xxxxx", std::string("icon0003.png\r\nab\n\nicon0012.png\0icon0099.png", 44));
  LoadMessageIcons();
  EXPECT_EQ(Loaded(), (std::map<int, int>{{3, 9}, {12, 10}}));
  EXPECT_EQ(icons_.asked, (std::vector<std::string>{"BasicData\\icon0003.png", "BasicData\\icon0012.png"}));
  EXPECT_EQ(g_MessageResources.IconHeights[12], 4);
  EXPECT_EQ(g_MessageResources.IconWidths.size(), static_cast<size_t>(kIconSlots));
}

TEST_F(Icons, WithoutAListTheFolderIsSearchedAndTheCurrentFolderStays) {
  for (const char* name : {"icon005.png", "icon0005.png", "icon1234.png", "iconabc.png"}) Write(name, "x");
  const auto cwd = std::filesystem::current_path();
  LoadMessageIcons();
  EXPECT_EQ(std::filesystem::current_path(), cwd);
  // icon0005.png is below 1000 and left to the three-digit form; iconabc.png
  // carries no number.
  ASSERT_EQ(icons_.asked.size(), 2u);
  // Only the numbers are checked, not the widths, since a width depends on the order in which the
  // folder search returns the files.
  std::map<int, int> loaded = Loaded();
  EXPECT_EQ(loaded.count(5), 1u);
  EXPECT_EQ(loaded.count(1234), 1u);
}

TEST_F(Icons, ReloadingDropsTheOldIcons) {
  Write("EncodedIconList.xxxxx", "icon0007.png");
  LoadMessageIcons();
  ASSERT_EQ(Loaded().size(), 1u);
  // Without the list the second load searches the folder, which holds no icon files, so slot 7
  // must end up empty.
  std::filesystem::remove(dir_.Path() / "BasicData" / "EncodedIconList.xxxxx");
  LoadMessageIcons();
  EXPECT_TRUE(Loaded().empty());
}

}  // namespace
}  // namespace narv::test
