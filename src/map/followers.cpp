// The hero's five followers: they replay the hero's recorded steps and pixel
// moves from a fixed distance behind, so they walk in a line, or all repeat
// the hero's latest step at once in the in-step mode.
#include "map/followers.h"

#include <algorithm>

#include "map/compound_moves.h"
#include "map/game_player.h"
#include "map/map_host.h"
#include "map/map_state.h"
#include "state/game_state.h"
#include "state/run_settings.h"

namespace narv {
namespace {
constexpr size_t kTrailLength = 100;  // step-trail entries after a gather
constexpr int32_t kPixelTrailFactor = 18;  // pixel pairs kept per unit of follower gap

const bool g_Installed = (SetStepRecorder(&RecordHeroStep), true);

// A loop wrap of a follower that has arrived: it reappears on the other
// side without moving on screen relative to its cell.
void WrapAxis(int32_t& pos, int32_t& draw, int32_t size, bool loops) {
  if (!loops || size <= 0) return;
  const int64_t period = int64_t{2} * size;
  const int64_t tile = g_RunSettings.tileSize;
  if ((pos < 0 || pos >= period) && draw == 2 * tile * pos) {
    pos = static_cast<int32_t>(((int64_t{pos} + period) % period + period) % period);
    draw = static_cast<int32_t>(2 * tile * pos);
  }
}
}  // namespace

void RecordHeroStep(int direction) {
  (void)g_Installed;
  Game_Player& hero = g_Player;
  if (hero.FollowInStep) {
    hero.InStepDirection = direction;
  } else {
    hero.StepTrail.insert(hero.StepTrail.begin(), direction);
  }
  hero.StepRecorded = 1;
}

void Game_Player::GatherFollowers() {
  for (Game_Character& f : Followers) {
    f.X = X;
    f.Y = Y;
    f.DrawX = DrawX;
    f.DrawY = DrawY;
    f.PixelOffsetX = PixelOffsetX;
    f.PixelOffsetY = PixelOffsetY;
  }
  StepTrail.assign(kTrailLength, 0);
  PixelTrailX.clear();
  PixelTrailY.clear();
}

void Game_Player::UpdateFollowers() {
  const SystemState& st = g_SystemState;
  const int32_t gap = st.party.followerGap;
  const int64_t stepGap = std::max<int32_t>(1, gap);
  const int64_t pixelGap = std::max<int64_t>(1, int64_t{3} * gap);
  const bool copy = st.party.followersCopyHero != 0;
  const bool inStep = FollowInStep != 0;
  const size_t count = std::min<size_t>(Followers.size(), 5);
  for (size_t k = 0; k < count; ++k) {
    Game_Character& f = Followers[k];
    const int64_t i = static_cast<int64_t>(k) + 1;
    if (copy) f.Speed = Speed;

    const int32_t n = st.party.followerShadowNumbers[k];
    const uint8_t shadow = n == -1 ? static_cast<uint8_t>(st.party.partyShadowNumber & 0xFF)
                           : n < -1 ? uint8_t{255}
                                    : static_cast<uint8_t>(n & 0xFF);
    if (f.ExtraBytes.empty()) f.ExtraBytes.push_back(0);
    f.ExtraBytes[0] = shadow;

    if (copy && StepRecorded) {
      int d = 0;
      if (inStep) {
        d = InStepDirection;
      } else if (static_cast<int64_t>(StepTrail.size()) > i * stepGap) {
        d = StepTrail[static_cast<size_t>(i * stepGap)];
      }
      CharacterStep(f, d, true);
    }

    if (copy && PixelTrailPushed) {
      const size_t pairs = std::min(PixelTrailX.size(), PixelTrailY.size());
      // A follower whose pair is not in the trail yet keeps its facing.
      bool have = false;
      size_t j = 0;
      if (inStep) {
        have = pairs >= 2;
      } else if (static_cast<int64_t>(pairs) > i * pixelGap) {
        have = true;
        j = static_cast<size_t>(i * pixelGap);
      }
      if (have) {
        f.MoveByPixels(PixelTrailX[j], PixelTrailY[j]);
        f.FaceAngle(PixelTrailX[j], PixelTrailY[j]);
      }
    }

    f.Update();
    WrapAxis(f.X, f.DrawX, g_MapState.Width(), g_MapState.loopX);
    WrapAxis(f.Y, f.DrawY, g_MapState.Height(), g_MapState.loopY);
  }

  if (!inStep) {
    if (StepRecorded && !StepTrail.empty()) StepTrail.pop_back();
    if (PixelTrailPushed && gap >= 0) {
      const size_t pairs = std::min(PixelTrailX.size(), PixelTrailY.size());
      if (static_cast<int64_t>(pairs) > int64_t{kPixelTrailFactor} * gap) {
        PixelTrailX.pop_back();
        PixelTrailY.pop_back();
      }
    }
  }
  // Whatever the mode, the trails never hold more than the followers can
  // read: the in-step mode and a negative gap would otherwise let them grow
  // by a pair every frame of pixel movement.
  const size_t keep = static_cast<size_t>(kPixelTrailFactor * stepGap) + 1;
  if (PixelTrailX.size() > keep) PixelTrailX.resize(keep);
  if (PixelTrailY.size() > keep) PixelTrailY.resize(keep);
  StepRecorded = 0;
  PixelTrailPushed = 0;
}

}  // namespace narv
