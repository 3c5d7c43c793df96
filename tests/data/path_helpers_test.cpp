/*
 * Checks the helpers that join and judge paths, create folders, keep a bounded error log and move
 * downloaded files into the data folder. A test lays out files, folders and links with Write,
 * calls a helper, then inspects the disk directly. Many tests add a second temporary folder
 * outside Root() and link to it, to see that helpers do not write through such links, while links
 * that stay inside the game folder are followed.
 */
#include "data/path_helpers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../platform/in_folder.h"
#include "fixture/loose_tree.h"

namespace narv {
namespace {

namespace fs = std::filesystem;
using fixture::LooseFile;
using fixture::LooseFolder;
using fixture::LooseLink;

// Helpers are given both relative names such as "Data" and full paths built from Root(); both mean
// the same folder here.
class PathHelpers : public test::InFolderTest {
 protected:
  void Write(const std::vector<fixture::LooseEntry>& entries) {
    fixture::GameFolderWriter w(Root());
    std::string error;
    ASSERT_TRUE(fixture::WriteLooseTree(w, entries, &error)) << error;
  }
};

TEST_F(PathHelpers, ExeFolderIsTheGameFolderWithASeparator) {
  EXPECT_EQ(GetExeFolder(), Root().string() + "/");
  // Leading separators are taken off the second part before joining. std::filesystem's own
  // operator/ would let an absolute right side replace the base.
  EXPECT_EQ(JoinGamePath("/game/", "/etc/passwd"), "/game/etc/passwd") << "outside text never replaces the base";
  // A missing separator is added to the base. Both leading backslashes go, but the one inside the
  // name stays.
  EXPECT_EQ(JoinGamePath("/game", "\\\\host\\x"), "/game/host\\x");
  // An empty base adds no separator, so the result stays relative.
  EXPECT_EQ(JoinGamePath("", "/a"), "a");
}

TEST_F(PathHelpers, SafeRelativePathRule) {
  narv::test::TempDir outside;
  // The target "Text" is relative to the link's own folder, so Data/Self leads to Data/Text.
  Write({LooseFolder("Data/Text"), LooseLink("Data/Out", outside.Str()), LooseLink("Data/Self", "Text")});
  struct Case {
    const char* path;
    int strict;
    bool safe;
  };
  // Every refused path is tried with strict 0, so these refusals do not depend on the strict flag.
  // Leading separators, a drive colon, a percent sign, "./" and a ".." after the start each
  // suffice. "DATA/OUT" shows that a link is recognised whatever the case of its name.
  const Case cases[] = {
      {"Data/Text/a.txt", 1, true},
      {"Data//a.txt", 1, true},
      {"data\\text\\a.txt", 1, true},
      {"Data/Self/a.txt", 1, true},  // a link that stays inside
      {"/etc/passwd", 0, false},
      {"\\a", 0, false},
      {"//host/x", 0, false},
      {"\\\\host\\x", 0, false},
      {"C:/x", 0, false},
      {"a%20b", 0, false},
      {"./a", 0, false},
      {"a/../b", 0, false},
      {"a/../../b", 0, false},
      {"..", 0, false},
      {"x..y", 0, false},
      {"../a", 0, false},  // holds "./" even when not strict
      {"..a", 0, true},    // ".." only at the very start, and no "./"
      {"..a", 1, true},
      {"Data/Out/a.txt", 0, false},  // a link out of the game folder
      {"DATA/OUT", 0, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSafeRelativePath(c.path, c.strict), c.safe) << c.path << " " << c.strict;
  EXPECT_FALSE(IsSafeRelativePath(nullptr, 0));
}

TEST_F(PathHelpers, CreateFolderPathMakesTheFoldersAndAnswersTheName) {
  const std::string base = Root().string() + "/";
  // Only the parts before the last separator become folders; the last part is returned and not
  // created.
  EXPECT_EQ(CreateFolderPath("Save\\Slot1\\SaveData01.sav", base), "SaveData01.sav");
  EXPECT_TRUE(fs::is_directory(Root() / "Save/Slot1"));
  // Dropping ".." as text leaves a//b.txt, so folder a is made. Resolving the path instead would
  // have made no folder at all.
  EXPECT_EQ(CreateFolderPath("a/../b.txt", base), "b.txt") << "works on a//b.txt";
  EXPECT_TRUE(fs::is_directory(Root() / "a"));
  EXPECT_FALSE(fs::exists(Root() / "b.txt"));
  EXPECT_EQ(CreateFolderPath("plain.txt", base), "plain.txt");
  EXPECT_EQ(CreateFolderPath("SAVE/slot2/x.sav", base), "x.sav");
  EXPECT_TRUE(fs::is_directory(Root() / "Save/slot2")) << "the existing folder is used in its own case";
  EXPECT_FALSE(fs::exists(Root() / "SAVE"));
  EXPECT_EQ(CreateFolderPath("../../up/x", base), "x");
  EXPECT_TRUE(fs::is_directory(Root() / "up")) << "\"..\" is taken out, so nothing is made above the base";
  // Nothing follows the separator, so there is no name to cut out and the text comes back as it
  // was.
  EXPECT_EQ(CreateFolderPath("/", base), "/");
}

TEST_F(PathHelpers, CreateFolderPathMakesNothingThroughALinkedFolderOutside) {
  narv::test::TempDir outside;
  Write({LooseLink("link_out", outside.Str()), LooseFolder("Real"), LooseLink("link_in", "Real")});
  // The name is returned although no folder was made, so the result does not tell a caller whether
  // creation worked.
  EXPECT_EQ(CreateFolderPath("link_out/newdir/x.txt", Root().string() + "/"), "x.txt");
  // An empty base works from the current folder, and the link must be noticed there too.
  EXPECT_EQ(CreateFolderPath("link_out/newdir/x.txt", ""), "x.txt");
  EXPECT_TRUE(fs::is_empty(outside.Path()));
  EXPECT_EQ(CreateFolderPath("link_in/newdir/x.txt", ""), "x.txt");
  EXPECT_TRUE(fs::is_directory(Root() / "Real/newdir")) << "a link that stays inside is followed";
}

TEST_F(PathHelpers, ErrorLogEntriesEndInCrLf) {
  EXPECT_TRUE(AppendErrorLog("first"));
  // A bare line feed inside the text also becomes CR LF, so this entry is stored as
  // "two\r\nlines\r\n".
  EXPECT_TRUE(AppendErrorLog("two\nlines"));
  EXPECT_EQ(test::ReadFile(Root() / "Game_ErrorLog.txt"), "first\r\ntwo\r\nlines\r\n");
}

TEST_F(PathHelpers, ErrorLogThatCannotBeOpenedStartsAgain) {
  narv::test::TempDir outside;
  Write({LooseLink("Game_ErrorLog.txt", (outside.Path() / "log").string())});
  // False reports that appending failed, yet the entry is not lost: the link is replaced by a
  // plain file that holds just this entry.
  EXPECT_FALSE(AppendErrorLog("entry")) << "a linked log is not written through";
  EXPECT_FALSE(fs::exists(outside.Path() / "log"));
  EXPECT_FALSE(fs::is_symlink(Root() / "Game_ErrorLog.txt"));
  EXPECT_EQ(test::ReadFile(Root() / "Game_ErrorLog.txt"), "entry\r\n");
}

// A log of `size` bytes or just under in the reporter's layout, written
// byte for byte: entries of three text lines and a separator line, of
// differing lengths so that no cut falls on a round offset. With
// `separators` false it holds plain lines only.
std::string HandMadeLog(size_t size, bool separators) {
  std::string log;
  for (int n = 0;; ++n) {
    std::string entry = "report " + std::to_string(n) + std::string(n % 37, 'x') + "\r\n";
    if (separators) entry += "Ev1 Line" + std::to_string(n) + "\r\n\r\n--------------------\r\n";
    // Tested before appending, so the log never exceeds size and ends on a whole entry.
    if (log.size() + entry.size() > size) return log;
    log += entry;
  }
}

void WriteBytes(const fs::path& file, const std::string& bytes) {
  // Binary mode writes CR LF as given on any platform, so the file has exactly the size the tests
  // calculate with.
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST_F(PathHelpers, ErrorLogPastItsBoundKeepsItsNewestHalfFromAnEntryStart) {
  const fs::path file = Root() / "Game_ErrorLog.txt";
  // The 6 bytes are for "last\r\n", appended below. The further 40 guarantee room for the filler
  // line: at least 38 letters and its CR LF, so the subtraction on the next line cannot go below
  // zero.
  std::string log = HandMadeLog(kErrorLogLimitBytes - 6 - 40, true);
  log += std::string(kErrorLogLimitBytes - 6 - log.size() - 2, 'y') + "\r\n";  // fills it exactly
  WriteBytes(file, log);
  EXPECT_TRUE(AppendErrorLog("last"));
  log += "last\r\n";
  ASSERT_EQ(log.size(), static_cast<size_t>(kErrorLogLimitBytes));
  EXPECT_EQ(test::ReadFile(file), log) << "a log at its bound is left whole";

  // These 8 bytes take the log past its bound, which is what triggers the cut.
  EXPECT_TRUE(AppendErrorLog("newest"));
  log += "newest\r\n";
  const std::string kept = test::ReadFile(file);
  ASSERT_LE(kept.size(), log.size() / 2);
  // Compares the kept text with the tail of the full log, so bytes changed or lost after the cut
  // would show.
  EXPECT_EQ(log.compare(log.size() - kept.size(), kept.size(), kept), 0) << "the newest bytes, unchanged";
  const std::string before = log.substr(0, log.size() - kept.size());
  EXPECT_TRUE(before.ends_with("\r\n--------------------\r\n")) << "cut after an entry's separator line";
  EXPECT_TRUE(kept.starts_with("report ")) << kept.substr(0, 40);
  // The cut moves forward from the middle to the next entry start. Entries are well under 200
  // bytes, so a larger loss means that more than one was dropped.
  EXPECT_GT(kept.size(), log.size() / 2 - 200) << "no more than the entry that straddles the middle goes";
  EXPECT_TRUE(kept.ends_with("yyy\r\nlast\r\nnewest\r\n"));

  // The file is now about half the bound, so this append must not cut again.
  EXPECT_TRUE(AppendErrorLog("after"));
  EXPECT_EQ(test::ReadFile(file), kept + "after\r\n") << "appending goes on after the cut";
}

TEST_F(PathHelpers, ErrorLogWithoutEntriesIsCutAtALineEnd) {
  const fs::path file = Root() / "Game_ErrorLog.txt";
  std::string log = HandMadeLog(kErrorLogLimitBytes, false);
  WriteBytes(file, log);
  EXPECT_TRUE(AppendErrorLog("newest"));
  log += "newest\r\n";
  const std::string kept = test::ReadFile(file);
  ASSERT_LE(kept.size(), log.size() / 2);
  // A plain line is "report ", a number, up to 36 letters and CR LF: 45 bytes plus the digits.
  // Moving to the next line start therefore costs less than 60.
  ASSERT_GT(kept.size(), log.size() / 2 - 60);
  EXPECT_EQ(log.compare(log.size() - kept.size(), kept.size(), kept), 0);
  // The byte before the kept part ends a line. With no separator line to find, the cut falls back
  // to line ends.
  EXPECT_EQ(log[log.size() - kept.size() - 1], '\n');
  EXPECT_TRUE(kept.starts_with("report "));
}

TEST_F(PathHelpers, MergeMovesDownloadsIntoTheDataFolder) {
  Write({LooseFile("Data/_NetDownloadData/Map/a.mps", "new map"), LooseFile("Data/Map/a.mps", "old map"),
         LooseFile("Data/Map/b.mps", "kept"), LooseFile("Data/_NetDownloadData/Picture/Deep/p.png", "png"),
         LooseFile("Data/_NetDownloadData/top.txt", "top")});
  // A downloaded file replaces one of the same name, and files without a counterpart stay. The
  // download folder goes once it is empty, and its absence on the second call still counts as
  // success.
  EXPECT_TRUE(MergeNetDownloadFolder(Root().string() + "/Data/"));
  EXPECT_EQ(test::ReadFile(Root() / "Data/Map/a.mps"), "new map");
  EXPECT_EQ(test::ReadFile(Root() / "Data/Map/b.mps"), "kept");
  EXPECT_EQ(test::ReadFile(Root() / "Data/Picture/Deep/p.png"), "png");
  EXPECT_EQ(test::ReadFile(Root() / "Data/top.txt"), "top");
  EXPECT_FALSE(fs::exists(Root() / "Data/_NetDownloadData"));
  EXPECT_TRUE(MergeNetDownloadFolder(Root().string() + "/Data/")) << "nothing left to move";
}

TEST_F(PathHelpers, MergeLeavesDotFilesAndNeverFollowsLinks) {
  narv::test::TempDir outside;
  Write({LooseFile("Data/_NetDownloadData/.keep", ""), LooseFile("Data/_NetDownloadData/a.png", "a"),
         LooseLink("Data/_NetDownloadData/secret.txt", outside.Str() + "/secret.txt"),
         LooseLink("Data/_NetDownloadData/Linked", outside.Str())});
  // Gives the link an existing target, so it is skipped for being a link and not for being broken.
  fixture::GameFolderWriter(outside.Path()).Text("secret.txt", "secret");
  // Skipped entries do not make the merge fail, even though they keep the download folder from
  // being removed.
  EXPECT_TRUE(MergeNetDownloadFolder("Data"));
  EXPECT_EQ(test::ReadFile(Root() / "Data/a.png"), "a");
  EXPECT_FALSE(fs::exists(Root() / "Data/secret.txt")) << "a linked file stays where it is";
  EXPECT_FALSE(fs::exists(Root() / "Data/Linked"));
  EXPECT_TRUE(fs::exists(Root() / "Data/_NetDownloadData/.keep"));
  EXPECT_TRUE(fs::is_directory(Root() / "Data/_NetDownloadData")) << "cannot be removed while .keep is inside";
  EXPECT_TRUE(fs::exists(outside.Path() / "secret.txt"));
}

TEST_F(PathHelpers, MoveRefusesToWriteIntoALinkedFolder) {
  narv::test::TempDir outside;
  Write({LooseFile("Data/_NetDownloadData/Map/a.mps", "a"), LooseLink("Data/Map", outside.Str())});
  // A link on the receiving side is a failure, unlike a link among the downloads, which is just
  // passed over.
  EXPECT_FALSE(MergeNetDownloadFolder("Data/"));
  EXPECT_TRUE(fs::is_empty(outside.Path()));
  EXPECT_EQ(test::ReadFile(Root() / "Data/_NetDownloadData/Map/a.mps"), "a") << "what could not move stays";
}

TEST_F(PathHelpers, MoveFolderContentsRefusals) {
  Write({LooseFile("Src/a.txt", "a")});
  EXPECT_FALSE(MoveFolderContents("", "Dst"));
  EXPECT_FALSE(MoveFolderContents("Missing", "Dst"));
  // The trailing slash is ignored as well as the case. The refusals must leave Src untouched,
  // because the successful move below still needs a.txt.
  EXPECT_FALSE(MoveFolderContents("Src", "src/")) << "the same folder, without regard to case";
  // Dst does not exist yet, so the move has to create it.
  EXPECT_TRUE(MoveFolderContents("Src", "Dst"));
  EXPECT_EQ(test::ReadFile(Root() / "Dst/a.txt"), "a");
  EXPECT_TRUE(fs::is_directory(Root() / "Src")) << "the source folder itself stays";
}

}  // namespace
}  // namespace narv

namespace narv {
namespace {
TEST_F(PathHelpers, MergeSkipsADanglingLink) {
  Write({LooseFile("Data/_NetDownloadData/a.png", "a"), LooseLink("Data/_NetDownloadData/gone.txt", "/nonexistent/x")});
  EXPECT_TRUE(MergeNetDownloadFolder("Data"));
  EXPECT_EQ(test::ReadFile(Root() / "Data/a.png"), "a");
  // is_symlink looks at the link itself. fs::exists would follow it to the absent target and
  // answer false although the link is still there.
  EXPECT_TRUE(fs::is_symlink(Root() / "Data/_NetDownloadData/gone.txt"));
}
}  // namespace
}  // namespace narv
