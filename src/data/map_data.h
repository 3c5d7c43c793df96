// Map files: one map as the editor saved it, with its info block, three tile
// layers and the definitions of its map events and their pages.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "data/event_command.h"

namespace narv {

// A tile value below this names a tile of the base image; from it on, an
// autotile. Every cell of a reset layer holds it.
inline constexpr int32_t kAutotileValueBase = 100'000;

struct MapInfo {
  MapInfo();

  std::string name;  // the catalogue's word for "none"
  int32_t tileSetIndex = 0;
  int32_t width = 20;  // tiles
  int32_t height = 15;
  int32_t eventCount = 0;
};

// Condition flag: bit 0 enabled; bits 4-7 the operator.
enum PageConditionOperator {
  kConditionGreater = 0,
  kConditionAtLeast = 1,
  kConditionEqual = 2,
  kConditionAtMost = 3,
  kConditionLess = 4,
  kConditionNotEqual = 5,
  kConditionBitsSet = 6,
};

struct EventPage {
  EventPage();

  int32_t tileGraphic = -1;  // -1: no tile of the tile set as graphic
  std::string graphicFile;
  uint8_t direction = 2;
  uint8_t pattern = 1;
  uint8_t opacity = 255;
  uint8_t blendMode = 0;
  uint8_t trigger = 0;  // 0 confirm, 1 auto, 2 parallel, 3 hero touch, 4 event touch
  std::array<uint8_t, 4> conditionFlags{0x20, 0x20, 0x20, 0x20};
  std::array<int32_t, 4> conditionVariables{};
  std::array<int32_t, 4> conditionValues{};
  MoveRoute route;
  int32_t commandCount = 0;  // as stored
  EventCommandList commands;
  // Shadow number, touch range in x and in y (half tiles).
  std::vector<uint8_t> extraBytes{0, 0, 0};

  // Whether the page may be active for the map event eventId: its four
  // start conditions, read through the variable store. Defined by the map
  // library, which owns the variable access.
  bool CheckConditions(int32_t eventId) const;
};

struct MapEvent {
  MapEvent();

  int32_t id = -1;
  std::string name;
  int32_t x = 0, y = 0;  // tiles
  int32_t pageCount = 1;
  std::vector<uint8_t> extraBytes;
  std::vector<EventPage> pages;
};

struct MapData {
  MapData();

  MapInfo info;
  // layers[layer][x][y].
  std::array<std::vector<std::vector<int32_t>>, 3> layers;
  std::vector<MapEvent> events;  // ordered by id; equal ids keep file order

  // The largest map a file may ask for: its layers then take 3 x 2^24
  // values. A larger width or height marks the file as damaged.
  static constexpr int32_t kMaxSide = 4096;
  static constexpr int64_t kMaxCells = int64_t{1} << 24;

  // Replaces everything with the file named (relative to the data folder,
  // g_DatabaseFolder).
  // False after a message box when the file is missing, no map file or
  // damaged; the record is then cleared.
  bool Load(const std::string& name);
  // The same over the bytes of a file; `name` is only used in messages.
  bool LoadBytes(std::vector<uint8_t> bytes, const std::string& name);
  // Index of the first event with that id, -1 when none.
  int FindEventIndex(int32_t id) const;
  // Three layers of width x height values kAutotileValueBase.
  void ResetLayers(int32_t width, int32_t height);
};

}  // namespace narv
