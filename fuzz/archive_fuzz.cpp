// Feeds arbitrary bytes to the archive reader as an archive image: the
// header, the tables, the lookups, the listings and every file's stream.
// Nothing may crash, read or write out of bounds, or leak.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "data/archive_reader.h"

namespace {

void Walk(narv::ArchiveReader& r, const std::string& folder, int depth, int* budget) {
  if (depth > 8) return;
  DxFileInfo info;
  narv::ArchiveReader::Search* s = r.FindFirst(folder + "*", &info);
  if (!s) return;
  do {
    if (--*budget < 0) break;
    if (info.name == "." || info.name == "..") continue;
    const std::string path = folder + info.name;
    if (info.directory) {
      Walk(r, path + "/", depth + 1, budget);
      continue;
    }
    narv::ArchiveStream stream;
    if (stream.Open(&r, path) != 0) continue;
    char buf[4096];
    while (stream.Read(buf, sizeof buf) > 0) {
    }
    stream.Seek(-3, 2);
    stream.Read(buf, 7);
  } while (r.FindNext(s, &info) == 0);
  narv::ArchiveReader::FindClose(s);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (bool readOnly : {false, true}) {
    std::vector<uint8_t> image(data, data + size);
    narv::ArchiveReader r;
    if (r.OpenFromMemory(image.data(), image.size(), false, readOnly, "") != 0) return 0;
    int budget = 256;
    Walk(r, "", 0, &budget);
    narv::ArchiveLocation at;
    r.FindFile("Map/../BasicData/Game.dat", &at);
    r.ChangeFolder("a/b", true);
  }
  return 0;
}
