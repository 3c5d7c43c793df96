#pragma once

#include <string>

#include "fixture/game_folder_writer.h"
#include "support/test_support.h"

namespace narv::fixture {

// Writes the description into a fresh folder and answers the error it gave;
// "(written)" when it was written without one.
inline std::string DescriptionError(const std::string& text) {
  narv::test::TempDir dir;
  GameFolderWriter w(dir.Path());
  std::string error;
  return WriteDescription(text, w, &error) ? std::string("(written)") : error;
}

}  // namespace narv::fixture
