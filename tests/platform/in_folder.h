// Runs a test inside a fresh game folder: the folder becomes the current
// folder and the game folder, and both are put back afterwards.
#pragma once

#include <unistd.h>

#include <string>

#include "platform/services.h"
#include "support/test_support.h"

namespace narv::test {

class InFolderTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    char buf[4096];
    old_ = ::getcwd(buf, sizeof buf) ? buf : "/";
    ASSERT_EQ(::chdir(dir_.Str().c_str()), 0);
    SvcSetExeFolder(dir_.Str());
  }
  void TearDown() override {
    SvcSetExeFolder("");
    if (::chdir(old_.c_str()) != 0) ADD_FAILURE() << "cannot go back to " << old_;
    PlatformTest::TearDown();
  }
  const std::filesystem::path& Root() const { return dir_.Path(); }

  TempDir dir_;
  std::string old_;
};

}  // namespace narv::test
