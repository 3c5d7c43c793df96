// The live map, its events and the hero, as far as the shell drives them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "interpreter/event_interpreter.h"
#include "interpreter/parallel_common_event.h"

namespace narv {

class Game_Character {
 public:
  // Sets the chip image; the chip kind follows from the name.
  void SetGraphic(const std::string& fileName) { graphic_ = fileName; }
  const std::string& Graphic() const { return graphic_; }

  int32_t stepSize = 1;  // half tiles per step
  int16_t basePattern = 0;
  int16_t restPattern = 0;

 private:
  std::string graphic_;
};

class Game_Player : public Game_Character {
 public:
  // One frame of the hero: the movement part and the event-start part,
  // which newer data runs on either side of the interpreters.
  void Update(int movePart, int startPart);

  uint8_t dashFlag = 0;  // follows option byte 9 of the basic data
};

struct Game_Event {
  EventInterpreter interpreter;  // the event's own interpreter
};


struct MapState {
  // One frame of the map: its events move and run their own interpreters.
  void Update();
  void LoadMap(int mapId);
  void StartMapSound();
  void ReloadTileLayers(int mapId);

  int32_t currentMapId = -1;
  int32_t displayX = 0;  // display origin, quarter pixels
  int32_t displayY = 0;
  std::vector<Game_Event> events;
  std::vector<ParallelCommonEventSlot> parallelCommonEvents;
};

// The drawing pieces of the map screen that the scene owns.
class CharacterSprite {
 public:
  void LoadChipImages();
};

class TileLayerDrawer {
 public:
  void Refresh();
  void LoadTilesetImages();
  // mode 0 the lower pass, 1 the upper tiles of one map row, 2 the rest of
  // the upper layers.
  void DrawLayers(int mode, int row);
};

class BackdropLayer {
 public:
  void UpdatePanoramaScroll();
  void UpdateFogScroll();
  int images[2] = {-1, -1};
};

// While set, an event whose active page is picked again keeps its current
// graphic and movement settings, so state restored from a save survives a
// restart.
extern int g_RefreshKeepsEventSettings;

extern MapState g_MapState;
extern Game_Player g_Player;

// The map's one reset: the live map, the hero and the refresh flag back to
// their start values.
void ResetMapGlobals();

}  // namespace narv
