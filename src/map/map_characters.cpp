/*
 * Lets the variable store read and write characters of the live map by a party flag and an ID. The
 * accessors resolve that pair afresh through one private lookup, which yields a map event, the
 * hero or a follower. A character that isn't found reads as zero, false or empty, and writes to it
 * are dropped. The object keeps no state of its own, so one static instance is enough once it has
 * been handed to the store.
 */
#include "map/map_characters.h"

#include <cstdint>
#include <string>

#include "interpreter/variable_store.h"
#include "map/map_state.h"
#include "state/game_state.h"
#include "state/run_requests.h"

namespace narv {
namespace {

class MapCharacters final : public VariableCharacters {
 public:
  bool Exists(bool party, int32_t id) const override { return Find(party, id) != nullptr; }

  int32_t Get(bool party, int32_t id, CharacterAttr attr) const override {
    const Game_Character* c = Find(party, id);
    if (c == nullptr) return 0;
    switch (attr) {
      case CharacterAttr::kHalfX:
        return c->X;
      case CharacterAttr::kHalfY:
        return c->Y;
      case CharacterAttr::kHeight:
        return c->Height;
      case CharacterAttr::kShadow:
        // The shadow value is the first extra byte. An empty list also reads as 0, so HasShadow is
        // what tells a shadow of 0 from none at all.
        return c->ExtraBytes.empty() ? 0 : c->ExtraBytes[0];
      case CharacterAttr::kDirection:
        return c->Direction;
      case CharacterAttr::kOffsetX:
        return c->PixelOffsetX;
      case CharacterAttr::kOffsetY:
        return c->PixelOffsetY;
    }
    return 0;
  }

  void Set(bool party, int32_t id, CharacterAttr attr, int32_t value) override {
    Game_Character* c = Find(party, id);
    if (c == nullptr) return;
    switch (attr) {
      case CharacterAttr::kHalfX:
        c->X = value;
        // Runs after the store, so it works from the new coordinate. Setting X and then Y calls it
        // twice, the first time with the old Y.
        c->PositionChanged();
        break;
      case CharacterAttr::kHalfY:
        c->Y = value;
        c->PositionChanged();
        break;
      case CharacterAttr::kHeight:
        c->Height = value;
        break;
      case CharacterAttr::kShadow:
        // Keeps only the low byte, so 300 is stored as 44. An empty list is not grown.
        if (!c->ExtraBytes.empty()) c->ExtraBytes[0] = static_cast<uint8_t>(value);
        break;
      case CharacterAttr::kDirection:
        c->Direction = static_cast<int16_t>(value);
        break;
      case CharacterAttr::kOffsetX:
        c->PixelOffsetX = value;
        break;
      case CharacterAttr::kOffsetY:
        c->PixelOffsetY = value;
        break;
    }
  }

  bool HasShadow(bool party, int32_t id) const override {
    const Game_Character* c = Find(party, id);
    return c != nullptr && !c->ExtraBytes.empty();
  }

  bool HasDiagonals(bool party, int32_t id) const override {
    const Game_Character* c = Find(party, id);
    return c != nullptr && c->EightDirectionChip != 0;
  }

  void MoveByPixels(bool party, int32_t id, int32_t dx, int32_t dy) override {
    if (Game_Character* c = Find(party, id)) c->MoveByPixels(dx, dy);
  }

  void RefreshPage(int32_t eventId) override {
    if (Game_Event* e = g_MapState.FindEvent(eventId)) e->Refresh(1);
  }

  std::string Chip(bool party, int32_t id) const override {
    const Game_Character* c = Find(party, id);
    return c == nullptr ? std::string() : c->ChipFileName;
  }

  void SetChip(bool party, int32_t id, const std::string& fileName) override {
    Game_Character* c = Find(party, id);
    if (c == nullptr) return;
    c->SetGraphic(fileName);
    // The sprites load their chip images again at the next frame.
    RequestEventSpriteReload();
  }

  // Writes the party's own record and leaves the character on the map as it is. Member 1 goes to
  // element 0; the bound is the size of the record list, not the number of followers, and other
  // members are ignored.
  void SetPartyShadowRecord(int32_t member, int32_t value) override {
    if (member == 0) {
      g_SystemState.party.partyShadowNumber = static_cast<int16_t>(value);
    } else if (member >= 1 && member <= static_cast<int32_t>(g_SystemState.party.followerShadowNumbers.size())) {
      g_SystemState.party.followerShadowNumbers[static_cast<size_t>(member - 1)] = value;
    }
  }

 private:
  // Party member 0 is the hero, 1 to the follower count the followers.
  static Game_Character* Find(bool party, int32_t id) {
    // The result points into a vector, so it must not be kept across a change of the event or
    // follower list.
    if (!party) return g_MapState.FindEvent(id);
    if (id == 0) return &g_Player;
    if (id >= 1 && id <= FollowerCount()) return &g_Player.Followers[static_cast<size_t>(id - 1)];
    return nullptr;
  }

  // Every place of the follower list is a follower, an empty one too: an
  // empty graphic only leaves its place empty on the map, and a save sets
  // the count by the list's size.
  static int32_t FollowerCount() { return static_cast<int32_t>(g_Player.Followers.size()); }
};

MapCharacters g_MapCharacters;

}  // namespace

void InstallMapCharacters() { SetVariableCharacters(&g_MapCharacters); }

}  // namespace narv
