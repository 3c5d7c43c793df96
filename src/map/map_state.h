// The live map and the hero, as far as the shell resets them.
#pragma once

#include <cstdint>
#include <string>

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
  uint8_t dashFlag = 0;  // follows option byte 9 of the basic data
};

struct MapState {
  int32_t currentMapId = -1;
};

extern MapState g_MapState;
extern Game_Player g_Player;

}  // namespace narv
