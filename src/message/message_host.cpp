/*
 * Holds a base and a current graphics pointer, neither ever null because a null argument falls
 * back to the base or to the built-in default.
 */
#include "message/message_host.h"

namespace narv {

namespace {
MessageGraphics g_defaultGraphics;
MessageGraphics* g_base = &g_defaultGraphics;
MessageGraphics* g_graphics = &g_defaultGraphics;
}  // namespace


int MessageGraphics::LoadIcon(const std::string&) { return -1; }
int MessageGraphics::InlineImage(const std::string&) { return 0; }

MessageGraphics& CurrentMessageGraphics() { return *g_graphics; }
void SetMessageGraphics(MessageGraphics* graphics) { g_graphics = graphics ? graphics : g_base; }
void SetBaseMessageGraphics(MessageGraphics* graphics) {
  g_base = graphics ? graphics : &g_defaultGraphics;
  // A new base also displaces whatever was installed before.
  g_graphics = g_base;
}

}  // namespace narv
