#include "message/message_host.h"

#include <algorithm>

#include "state/run_settings.h"

namespace narv {

namespace {
MessageGraphics g_defaultGraphics;
MessageGraphics* g_base = &g_defaultGraphics;
MessageGraphics* g_graphics = &g_defaultGraphics;
}  // namespace

int MessageScreenScale() { return std::max(1, g_RunSettings.screenScale); }
int MessageScreenWidth() { return g_RunSettings.screenWidth; }
int MessageScreenHeight() { return g_RunSettings.screenHeight; }
int MessageTileSize() { return g_RunSettings.tileSize; }
int MessageFrameStep() { return std::max(1, g_RunSettings.frameStep); }
int MessageSoftMode() { return g_RunSettings.softMode; }
int MessageDrawModeSetting() { return g_RunSettings.drawSampling; }
const std::string& MessageDataFolderPath() { return g_RunSettings.dataFolderPath; }

int MessageGraphics::LoadIcon(const std::string&) { return -1; }
int MessageGraphics::InlineImage(const std::string&) { return 0; }

MessageGraphics& GetMessageGraphics() { return *g_graphics; }
void SetMessageGraphics(MessageGraphics* graphics) { g_graphics = graphics ? graphics : g_base; }
void SetBaseMessageGraphics(MessageGraphics* graphics) {
  g_base = graphics ? graphics : &g_defaultGraphics;
  g_graphics = g_base;
}

}  // namespace narv
