// The platform's loaders read a game file by path through the provider the
// file layer installs, and loose files without one.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "fixture/sound_writer.h"
#include "image_fixtures.h"
#include "platform/dx.h"
#include "support/test_support.h"

namespace narv::test {
namespace {

// Files that exist only in memory, as an archive's do.
std::map<std::string, std::string>& Served() {
  static std::map<std::string, std::string> files;
  return files;
}
// The read state of one opened file. It borrows the bytes from the map entry, so that entry must
// outlive the handle; std::map keeps entries in place when others are added.
struct Open {
  const std::string* bytes;
  size_t pos;
};
// The handle is the heap Open cast to an integer, owned by the caller until ServedClose deletes
// it. Zero means the path is unknown, and the size is then left unset.
uintptr_t ServedOpen(const char* path, int64_t* size) {
  auto it = Served().find(path);
  if (it == Served().end()) return 0;
  *size = static_cast<int64_t>(it->second.size());
  return reinterpret_cast<uintptr_t>(new Open{&it->second, 0});
}
int64_t ServedRead(void* buf, int64_t n, uintptr_t s) {
  auto* o = reinterpret_cast<Open*>(s);
  // The count is cut to what remains, so a read at the end copies nothing and returns 0.
  const size_t take = std::min<size_t>(static_cast<size_t>(n), o->bytes->size() - o->pos);
  std::memcpy(buf, o->bytes->data() + o->pos, take);
  o->pos += take;
  return static_cast<int64_t>(take);
}
int ServedClose(uintptr_t s) {
  delete reinterpret_cast<Open*>(s);
  return 0;
}
constexpr DxStreamProvider kServed = {&ServedOpen, &ServedRead, &ServedClose, nullptr, nullptr};

class StreamProvider : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    ASSERT_EQ(DxInit(), 0);
  }
  // The provider goes before the map is cleared, because its handles point into the map's strings.
  void TearDown() override {
    DxSetStreamProvider(nullptr);
    Served().clear();
    DxEnd();
    PlatformTest::TearDown();
  }
};

TEST_F(StreamProvider, ImagesRuleImagesAndSoundsLoadFromFilesOnlyTheProviderHas) {
  Served()["Data/Packed/a.png"] = MakePng(Flat(3, 2, 0xFF336699u), PngKind::kRgb);
  fixture::WavLayout layout;
  layout.samples = fixture::SineWave(44100, 1, 441, 440.0);
  const std::vector<uint8_t> wav = fixture::WavBytes(layout);
  Served()["Data/Packed/s.wav"] = std::string(wav.begin(), wav.end());
  // Asked before the provider is installed, so the later success can come only from the provider.
  EXPECT_EQ(DxLoadImageFile("Data/Packed/a.png"), -1) << "no loose file, no provider";
  DxSetStreamProvider(&kServed);
  const int img = DxLoadImageFile("Data/Packed/a.png");
  ASSERT_GT(img, 0);
  // Column 2 of row 1 is the last pixel of the 3 x 2 image.
  EXPECT_EQ(ImagePixel(img, 2, 1), 0xFF336699u);
  EXPECT_GT(DxLoadBlendImageFile("Data/Packed/a.png"), 0);
  EXPECT_EQ(DxReloadImageFile("Data/Packed/a.png", img), 0);
  EXPECT_GT(DxLoadSoundFile("Data/Packed/s.wav"), 0);
  EXPECT_EQ(DxLoadImageFile("Data/Packed/none.png"), -1);
}

}  // namespace
}  // namespace narv::test
