// Runs the real start-up in-process on a game folder written by the fixture
// writer, and puts every global back afterwards.
#pragma once

#include <functional>
#include <string>

#include "fixture/game_folder_writer.h"
#include "support/test_support.h"

namespace narv::test {

class ShellTest : public PlatformTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A fresh platform, every subsystem at its start and the minimal game:
  // SetUp runs it, and each case of a table. Fixtures that prepare more
  // override it and call it first.
  virtual void StartCase();

  struct RunResult {
    int startUpResult = 0;
    bool exited = false;
    int exitCode = -1;
    std::string stderrText;
  };
  // Runs RunPlayer on the game folder with the command line; the window is
  // closed after `passes` frame-loop passes, as a player would.
  RunResult RunGame(const std::string& commandLine, int passes = 3);

  // Runs at the first frame-loop pass, while the game plays.
  std::function<void()> duringPlay_;
  // Runs after every frame-loop pass with its number (from 1).
  std::function<void(int pass)> eachPass_;

  TempDir dir_;
  fixture::GameFolderWriter game_{dir_.Path() / "game"};
  std::string savedCwd_;
};

}  // namespace narv::test
