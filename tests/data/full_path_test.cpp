#include "data/full_path.h"

#include <gtest/gtest.h>

#include "../platform/in_folder.h"
#include "data/file_layer.h"
#include "fixture/loose_tree.h"

namespace narv {
namespace {

TEST(ConvertFullPathTest, TakesDotsOutAsText) {
  struct Case {
    const char* path;
    const char* cwd;
    const char* full;
  };
  const Case cases[] = {
      {"Data/BasicData/Game.dat", "/g/Game", "/g/Game/Data/BasicData/Game.dat"},
      {"Data/./Map/../BasicData/Game.dat", "/g/Game", "/g/Game/Data/BasicData/Game.dat"},
      {"Data\\BasicData\\Game.dat", "/g/Game/", "/g/Game/Data/BasicData/Game.dat"},
      {"Data//BasicData/", "/g", "/g/Data/BasicData"},
      {"/etc/x", "/g/Game", "/etc/x"},
      {"\\etc\\x", "/g/Game", "/etc/x"},
      {"//srv/share/x", "/g", "/srv/share/x"},
      {"../x", "/g/Game", "/g/x"},
      {"../../../../x", "/g/Game", "/x"},      // never above the root
      {"a/b/../../..", "/g", "/"},
      {".", "/g/Game", "/g/Game"},
      {"", "/g/Game", "/g/Game"},
      {"C:/x", "/g", "/g/C:/x"},                // no drives here: a plain name
      {"..a/b..", "/g", "/g/..a/b.."},          // only whole components count
      {"Map/\xE3\x83\x9E\xE3\x83\x83\xE3\x83\x97/../x", "/g", "/g/Map/x"},
  };
  for (const Case& c : cases) EXPECT_EQ(ConvertFullPath(c.path, c.cwd), c.full) << c.path << " from " << c.cwd;
}

TEST(ConvertFullPathTest, NoPathIsTheCurrentFolder) {
  EXPECT_EQ(ConvertFullPath(nullptr, "/g/Game/"), "/g/Game");
}

class FullPathLookupTest : public test::InFolderTest {};

// The file system would have to enter Data/Map to walk back out of it; a
// lookup takes the ".." out first, so the folder need not exist.
TEST_F(FullPathLookupTest, ALookupNeverWalksDotDotOnDisk) {
  ASSERT_EQ(DxInit(), 0);
  fixture::GameFolderWriter w(Root());
  std::string error;
  ASSERT_TRUE(fixture::WriteLooseTree(w, {fixture::LooseFile("Data/BasicData/Game.dat", "12345")}, &error)) << error;
  EXPECT_EQ(FileLayer::GetFileSize("Data/./Map/../BasicData/Game.dat"), 5);
  const int h = FileLayer::OpenFile("data/./map/../basicdata/GAME.DAT", 0);
  EXPECT_GT(h, 0);
  if (h > 0) DxDeleteHandle(h);
  FileInfo info;
  const intptr_t s = FileLayer::FindFirst("Data/Nothing/../BasicData/*.dat", &info);
  ASSERT_NE(s, -1);
  EXPECT_EQ(info.name, "Game.dat");
  FileLayer::FindClose(s);
}

}  // namespace
}  // namespace narv
