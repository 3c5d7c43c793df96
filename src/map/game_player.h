// The hero: the character the player walks with the direction keys. It
// starts map events by touch and by the confirm key, drags the camera,
// wraps around looping maps and owns the five followers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "map/game_character.h"

namespace narv {

// One map event as the hero's start scans see it.
struct HeroStartTarget {
  int32_t trigger = 0;  // 0 confirm key, 1 auto, 2 parallel, 3 hero touch, 4 event touch
  int32_t x = 0, y = 0;  // half tiles
  int32_t touchX = 0, touchY = 0;  // touch range of the active page, half tiles
  bool halfTileCollision = false;
  int32_t jumpFramesLeft = 0;
};

// The map's events as the hero's start scans reach them. The base class
// has no events, so nothing is ever started through it; the map events
// put their own in its place.
class HeroEventStarts {
 public:
  virtual ~HeroEventStarts() = default;
  virtual size_t EventCount() const { return 0; }
  virtual HeroStartTarget Target(size_t) const { return {}; }
  // Whether the hero may stand on the event's cell: it shows no graphic or
  // passes through, and the tile there may be stood on.
  virtual bool CanHeroShareCell(size_t) const { return true; }
  // Raises the event's start request when it has commands and no erase
  // fade runs.
  virtual void Start(size_t) {}
};
// Null puts back the empty default.
void SetHeroEventStarts(HeroEventStarts* starts);
HeroEventStarts& CurrentHeroEventStarts();

// Trigger kinds a scan considers, indexed by the trigger.
using StartMask = std::array<bool, 5>;

// What the hero reads of this frame's input: the directions, the newly
// pressed confirm key and the permissions the key-input permission command
// sets for the hero.
struct HeroInput {
  int32_t direction8 = 0, direction4 = 0;  // keypad codes, 0 none
  bool confirmPressed = false;
  bool allowDown = true, allowLeft = true, allowRight = true, allowUp = true, allowConfirm = true;
};

// The halves of the hero's frame.
struct HeroUpdate {
  bool keys = false;    // the direction keys and the confirm key
  bool motion = false;  // the motion, followers, camera, loop wrap and touch starts
};

class Game_Player : public Game_Character {
 public:
  Game_Player();

  void Refresh(int) override {}

  // One frame of the hero, or the halves of it that are asked for; newer
  // data runs the two on either side of the interpreters, so a touch start
  // sees the hero's new position.
  void Update(HeroUpdate halves);

  // The followers: their update and their step trail.
  void UpdateFollowers();
  void GatherFollowers();

  // The hero part of a save: the hero, its followers and their trails.
  void WriteSave(SaveWriter& out) const;
  bool ReadSave(SaveReader& in);
  bool ReadSave(SaveFieldReader& s);

  uint8_t MovedByInput = 0;
  uint8_t FollowInStep = 0;
  int32_t InStepDirection = 0;
  std::vector<Game_Character> Followers;

 private:
  void WalkByInput(const HeroInput& in);
};

// The three event-start scans around the hero.
bool StartEventsOnHeroTile(const StartMask& mask);
bool StartEventsInFrontOfHero(const StartMask& mask);
bool StartEventsAt(int32_t x, int32_t y, int direction);

extern Game_Player g_Player;

}  // namespace narv
