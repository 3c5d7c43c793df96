// The sprite of one character on the map: its chip image, overlay chips and
// shadow from the graphic cache, the cell its facing and pattern choose,
// drawn at its screen position with its opacity, blend, colour effects, the
// map's zoom and the see-through lower part of a character in a bush.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace narv {

class Game_Character;

// A sprite's place on the screen under the map's zoom: moved away from the
// zoom's centre by (zoom - 100) / 100 of their distance, the move held to
// the int range.
int64_t MapZoomedPlace(int32_t place, int32_t centre, int32_t zoom);

// What a sprite knows of its character and images; moved whole with it.
struct CharacterSpriteState {
  int32_t ChipEntry = -1;  // graphic cache entry of the chip, or of the base tile image
  int32_t Cell = 0;        // element of that entry: 0 the whole image, k + 1 cell k
  int32_t ShadowCell = 0;
  int32_t ShadowEntry = -1;
  Game_Character* Character = nullptr;  // not owned
  int32_t ScreenX = 0, ScreenY = 0, GroundY = 0;
  int32_t Opacity = 0, BlendMode = 0;
  int32_t TileGraphic = -1;
  int32_t HalfWidth = 0, Height = 0;
  int32_t ShadowHalfWidth = 0, ShadowHeight = 0;
  std::string ChipFileName;
  uint8_t Disabled = 0;  // an image failed to load: nothing is drawn any more
  int32_t CellWidth = 0, CellHeight = 0;
  int32_t ChipKind = 0;
  int32_t Columns = 6;
  int32_t ShadowColumns = 0;
  std::vector<int32_t> OverlayEntries;
  std::vector<std::string> OverlayFileNames;
  std::vector<int32_t> OverlayHalfWidths, OverlayHeights, OverlayCellWidths, OverlayCellHeights;
};

class CharacterSprite : public CharacterSpriteState {
 public:
  CharacterSprite() = default;
  // Binds the character, points it back at this sprite and draws once,
  // which loads the images.
  explicit CharacterSprite(Game_Character* character);
  // Moved, never copied; the character is pointed at the new place.
  CharacterSprite(CharacterSprite&& other) noexcept;
  CharacterSprite& operator=(CharacterSprite&& other) noexcept;
  CharacterSprite(const CharacterSprite&) = delete;
  CharacterSprite& operator=(const CharacterSprite&) = delete;

  // Brings the loaded images in line with the character.
  void LoadChipImages();
  // One drawn frame of the character, into the current drawing target.
  void UpdateAndDraw();

 private:
  void LoadOverlays(bool all);
  bool InBush() const;
  // Positions and sizes are worked out in 64 bits: a zoom or a position
  // from a save may be any int32.
  void Draw(bool bush, int zoom, int64_t x, int64_t y, int64_t ground);
};

}  // namespace narv
