// Tile sets: the images maps are drawn from and, per tile index, a tag
// number and an attribute word. Every tile set of a game is stored in
// "BasicData/TileSetData.dat".
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace narv {

class DataFileReader;

// Tile index: 0-31 the autotile slots, 32 + t tile t of the base image.
inline constexpr int kAutotileSlots = 32;
inline constexpr int kTileSetImages = 32;  // 0 the base image, 1-31 autotiles

struct TileSet {
  TileSet();

  std::string name;
  std::array<std::string, kTileSetImages> imageFiles;
  std::vector<uint8_t> tags;          // one per tile index; 0..31 after construction
  std::vector<int32_t> attributes;    // one per tile index; 32 zeros after construction

  // One tile set from a data file in the form of g_TileSetFormatVersion,
  // widened to 32 autotile slots. Throws DataFileDamaged when the file ends
  // inside it or a count cannot fit.
  void Read(DataFileReader& in);
};

inline constexpr const char* kTileSetFileName = "BasicData/TileSetData.dat";

// 1-4 for the version bytes 207-210 of the last tile-set file read.
extern int g_TileSetFormatVersion;

struct TileSetList {
  TileSetList();  // one default tile set

  std::vector<TileSet> sets;

  // Reads kTileSetFileName in the data folder (g_DatabaseFolder). 1 on
  // success, 0 on failure after one message box: a file that cannot be
  // opened or has an unknown version leaves the list as it was; a wrong
  // closing byte or damage inside leaves it partly read.
  int Load();
  // The same over the bytes of a file; `path` names it when its closing
  // check fails.
  int LoadBytes(std::vector<uint8_t> bytes, const std::string& path = kTileSetFileName);
};

// Chip numbers of the chip commands to tile indices; a number that names no
// tile is reported and gives 0.
int ConvertTileChipNumber(int chip);

}  // namespace narv
