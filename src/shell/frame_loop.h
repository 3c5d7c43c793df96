#pragma once

namespace narv {

class GameScene;

// Runs one pass per frame until RunState leaves 1 or the window closes.
void FrameLoop(GameScene& scene);

}  // namespace narv
