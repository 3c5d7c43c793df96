// The sound event command once it is decoded: plays, preloads or releases
// a BGM, BGS or SE named by list row, by a variable holding the row, or by
// file name.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace narv {

struct SoundCommandArgs {
  std::vector<int32_t> ints;  // the command's ints; int 0 is the code
  // Reads an int argument's value through the running event (variables
  // allowed).
  std::function<int32_t(int32_t)> read;
  // The file name of string 0 with its control codes expanded as a file
  // name.
  std::function<std::string()> fileName;
};

// Always completes at once.
void RunSoundCommand(const SoundCommandArgs& args);

}  // namespace narv
