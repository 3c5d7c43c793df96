// Feeds arbitrary bytes to the data-file header tests, the scrambler, the
// loading pattern with its closing check, the byte streams and the reader of
// Game.dat. Nothing may crash, read out of bounds or leak.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/message_catalogue.h"
#include "data/basic_data.h"
#include "data/data_file.h"
#include "data/save_stream.h"
#include "quiet_reports.h"

namespace {
using narv::fuzz::Exited;

void ReadLikeALoader(narv::DataFileReader& in) {
  try {
    for (int i = 0; i < 64 && in.Remaining() > 0; ++i) {
      int32_t v = 0;
      std::string s;
      in.ReadInt32(&v);
      if (v & 1) in.ReadString(&s);
      if (v & 2) in.ReadCount(static_cast<int>((v >> 2) & 7));
    }
  } catch (const narv::DataFileDamaged&) {
  }
}

void SaveStreamOver(const uint8_t* data, size_t size) {
  narv::SaveReader in(data, size);
  std::string s;
  int32_t v = 0;
  uint8_t b = 0;
  while (!in.Failed()) {
    if (!in.ReadByte(&b)) break;
    if (b & 1) in.ReadString(&s, (b & 2) ? 2 : 4);
    else in.ReadInt32(&v);
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  narv::fuzz::QuietReportsAndThrowOnExit();
  const std::vector<uint8_t> input(data, data + size);

  // The scrambler is its own inverse over any range and seeds.
  if (size >= 3) {
    std::vector<uint8_t> bytes = input;
    uint8_t check = 0;
    narv::ScrambleDataBuffer(bytes.data(), 3, bytes.size(), 3, data, -1, &check, nullptr);
    narv::ScrambleDataBuffer(bytes.data(), 3, bytes.size(), 3, data, 0, nullptr, nullptr);
    if (bytes != input) __builtin_trap();
  }

  // The loading pattern with every header form.
  const narv::DataFileHeaderLayout* layouts[] = {&narv::kDataFileHeader, &narv::kMapFileHeader};
  for (const narv::DataFileHeaderLayout* layout : layouts) {
    for (char type : {narv::kDataFileTypeMain, narv::kDataFileTypeCommon}) {
      narv::DataFileReader in;
      if (narv::OpenDataFileBytes(input, *layout, type, &in) != narv::DataFileOpen::kOpened) continue;
      ReadLikeALoader(in);
      try {
        narv::CloseDataFile(in, "fuzz-input-that-is-not-on-disk.dat", *layout);
      } catch (const Exited&) {
      }
    }
  }

  // Game.dat.
  const int language = narv::g_MessageLanguage;
  narv::BasicDataRecord record;
  record.LoadBytes("Game.dat", input, false);
  narv::g_MessageLanguage = language;

  SaveStreamOver(data, size);
  narv::ResetDataStreams();
  return 0;
}
