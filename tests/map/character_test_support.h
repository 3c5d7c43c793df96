// A plain 20 x 15 map of free tiles with 32-pixel tiles, the hero far away,
// and the basic data at its defaults; each test starts from it.
#pragma once

#include <gtest/gtest.h>

#include "data/basic_data.h"
#include "data/tile_set.h"
#include "interpreter/event_interpreter.h"
#include "map/map_host.h"
#include "map/map_state.h"
#include "state/game_state.h"
#include "state/run_settings.h"

namespace narv::test {

inline constexpr int32_t kFreeTile = 0, kWallTile = 1;

class CharacterMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_BasicData = BasicDataRecord();
    ResetMapGlobals();
    g_SystemState = SystemState();
    g_MainInterpreter = EventInterpreter();
    SetMapHost(nullptr);
    g_RunSettings = RunSettings();  // a 640 x 480 screen of 32-pixel tiles
    MapSize(20, 15);
    g_MapState.currentMapId = 1;
    g_MapState.tileAttributes.assign(kAutotileSlots + 2, 0);
    g_MapState.tileAttributes[kAutotileSlots + kWallTile] = kTileWall;
    // The hero stands out of the way unless a case places it.
    g_Player.X = 30;
    g_Player.Y = 24;
  }
  void TearDown() override {
    SetMapHost(nullptr);
    g_RunSettings = RunSettings();
    g_BasicData = BasicDataRecord();
    ResetMapGlobals();
    g_SystemState = SystemState();
    g_MainInterpreter = EventInterpreter();
  }
  static void MapSize(int w, int h) {
    g_MapState.map.info.width = w;
    g_MapState.map.info.height = h;
    g_MapState.map.ResetLayers(w, h);
    for (auto& column : g_MapState.map.layers[0]) column.assign(static_cast<size_t>(h), kFreeTile);
  }
  // A wall on tile (tx, ty).
  static void Wall(int tx, int ty) {
    g_MapState.map.layers[0][static_cast<size_t>(tx)][static_cast<size_t>(ty)] = kWallTile;
  }
  // A map event at half tile (x, y); with a chip when `graphic`.
  static Game_Event& AddEvent(int32_t id, int32_t x, int32_t y, bool graphic) {
    Game_Event& e = g_MapState.events.emplace_back();
    e.Id = id;
    e.X = x;
    e.Y = y;
    e.Through = 0;
    e.SetGraphic(graphic ? "npc.png" : "");
    return e;
  }
  static Game_Character At(int32_t x, int32_t y) {
    Game_Character c;
    c.Id = 7;
    c.X = x;
    c.Y = y;
    c.DrawX = 2 * 32 * x;
    c.DrawY = 2 * 32 * y;
    return c;
  }
};

}  // namespace narv::test
