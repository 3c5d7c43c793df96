// The fixture writer against bytes written down by hand from the file
// tables, and the readers against the same bytes: the writer has its own
// copy of the layouts, so a misread table shows here instead of passing
// every round trip.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "data/archive_key_file.h"
#include "data/data_file.h"
#include "fixture/archive_writer.h"
#include "fixture/data_file_writer.h"
#include "platform/services.h"
#include "support/test_support.h"

namespace narv::fixture {
namespace {

// A common-event file, scrambled with the seeds 1, 2 and 3 over a body of
// eight bytes. Header: seed 1 at 0, the check byte (the plain body's sum,
// 0x240 mod 256) at 2, seed 2 at 3, "U" at 6, seed 3 at 9. Body: each byte
// XORed with (generator output >> 3) of three passes, strides 1, 2 and 5;
// the generator after a reseed with 1 answers 41, 18467, 6334, 26500, ...
const std::vector<uint8_t> kScrambledCommonEvents = {
    0x01, 0x00, 0x40, 0x02, 0x00, 0x00, 0x55, 0x00, 0x00, 0x03,
    0x16, 0x24, 0x63, 0xB0, 0xDC, 0x4E, 0x5A, 0xD5};
const std::vector<uint8_t> kPlainBody = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80};

// A plain map file: the word "NARV" at 10 to 13, "M" at 14, "U" at 16, the
// seed bytes 1, 2, 3 at 0, 3 and 9, the body's sum at 2; the body from 20.
const std::vector<uint8_t> kPlainMap = {
    0x01, 0x00, 0x0A, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x4E, 0x41,
    0x52, 0x56, 0x4D, 0x00, 0x55, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04};

// The key file for the key string "AB" and extension 2 (".pak"): "NKEY", 2,
// 2, "AB", zeros to 75, the CRC-32 of bytes 0-75 (0x0F7929CF before the
// XOR), each byte XORed with bits 16-23 of the sequence from 0x6E61726B,
// state x 1103515245 + 12345 after each byte.
const std::vector<uint8_t> kKeyFile = {
    0x2F, 0x57, 0x1B, 0x76, 0x20, 0x59, 0xFC, 0x96, 0xB7, 0x7F, 0xB7, 0xA3, 0x18, 0x4F, 0x82, 0xC5,
    0x67, 0xD7, 0xF3, 0xE9, 0xCC, 0x1A, 0xBB, 0xCC, 0x11, 0x77, 0x64, 0x8B, 0xFC, 0xD7, 0x09, 0xA8,
    0x70, 0x9C, 0xD8, 0xDE, 0x42, 0x49, 0x49, 0xA5, 0xDC, 0xF1, 0x1B, 0x83, 0x94, 0x61, 0x13, 0x19,
    0xCA, 0x0D, 0x74, 0xE9, 0xC4, 0xBB, 0x3D, 0xE8, 0x49, 0xF1, 0x25, 0xC7, 0xFF, 0x1F, 0x57, 0x01,
    0x85, 0x8D, 0xED, 0xA5, 0x4F, 0x03, 0x2E, 0xE1, 0x45, 0x3A, 0x88, 0x52, 0xD4, 0x2C, 0x35, 0x02};

TEST(FixtureKnownBytes, AScrambledDataFile) {
  DataFileOptions o;
  o.scrambled = true;
  o.seeds = {1, 2, 3};
  EXPECT_EQ(EncodeDataFile(kDataFileForm, kTypeCommon, kPlainBody, o), kScrambledCommonEvents);

  DataFileReader in;
  ASSERT_EQ(OpenDataFileBytes(kScrambledCommonEvents, kDataFileHeader, kDataFileTypeCommon, &in),
            DataFileOpen::kOpened);
  EXPECT_TRUE(in.TextIsUtf8());
  EXPECT_EQ(in.Position(), 10);
  EXPECT_EQ(std::vector<uint8_t>(in.Bytes().begin() + 10, in.Bytes().end()), kPlainBody);
}

TEST(FixtureKnownBytes, AMapFileHeader) {
  DataFileOptions o;
  o.seeds = {1, 2, 3};  // plain: only the bytes at the seed offsets
  EXPECT_EQ(EncodeDataFile(kMapFileForm, kTypeMain, {0x01, 0x02, 0x03, 0x04}, o), kPlainMap);

  EXPECT_TRUE(IsPlainDataFileHeader(kPlainMap.data(), kPlainMap.size(), kMapFileHeader, kDataFileTypeMain));
  EXPECT_EQ(DataFileSeeds(kPlainMap.data(), kMapFileHeader), (std::array<uint8_t, 3>{1, 2, 3}));
  EXPECT_TRUE(HeaderSaysUtf8(kPlainMap.data(), kMapFileHeader));
  DataFileReader in;
  ASSERT_EQ(OpenDataFileBytes(kPlainMap, kMapFileHeader, kDataFileTypeMain, &in), DataFileOpen::kOpened);
  EXPECT_EQ(in.Position(), 20);
}

TEST(FixtureKnownBytes, AKeyFile) {
  EXPECT_EQ(EncodeArchiveKeyFile("AB", 2), kKeyFile);

  narv::test::TempDir dir;
  std::ofstream(dir.Path() / "Game.narv", std::ios::binary)
      .write(reinterpret_cast<const char*>(kKeyFile.data()), static_cast<std::streamsize>(kKeyFile.size()));
  const std::string exeFolder = SvcExeFolder();
  SvcSetExeFolder(dir.Str());
  std::string extension = ".narv";
  EXPECT_EQ(FindArchiveKeyFile(-1, "Data/", &extension), "AB");
  EXPECT_EQ(extension, ".pak");
  SvcSetExeFolder(exeFolder);
}

}  // namespace
}  // namespace narv::fixture
