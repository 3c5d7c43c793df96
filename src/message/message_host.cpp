#include "message/message_host.h"

#include <algorithm>

namespace narv {

MessageHost g_MessageHost;

namespace {
int Read(const int* p, int start) { return p ? *p : start; }
MessageGraphics g_defaultGraphics;
MessageGraphics* g_base = &g_defaultGraphics;
MessageGraphics* g_graphics = &g_defaultGraphics;
}  // namespace

int MessageScreenScale() { return std::max(1, Read(g_MessageHost.screenScale, 1)); }
int MessageScreenWidth() { return Read(g_MessageHost.screenWidth, 640); }
int MessageScreenHeight() { return Read(g_MessageHost.screenHeight, 480); }
int MessageTileSize() { return Read(g_MessageHost.tileSize, 16); }
int MessageFrameStep() { return std::max(1, Read(g_MessageHost.frameStep, 1)); }
int MessageSoftMode() { return Read(g_MessageHost.softMode, 0); }
int MessageDrawModeSetting() { return Read(g_MessageHost.drawModeSetting, 0); }
const std::string& MessageDataFolderPath() {
  static const std::string empty;
  return g_MessageHost.dataFolderPath ? *g_MessageHost.dataFolderPath : empty;
}

int MessageGraphics::LoadIcon(const std::string&) { return -1; }
int MessageGraphics::InlineImage(const std::string&) { return 0; }

MessageGraphics& GetMessageGraphics() { return *g_graphics; }
void SetMessageGraphics(MessageGraphics* graphics) { g_graphics = graphics ? graphics : g_base; }
void SetBaseMessageGraphics(MessageGraphics* graphics) {
  g_base = graphics ? graphics : &g_defaultGraphics;
  g_graphics = g_base;
}

}  // namespace narv
