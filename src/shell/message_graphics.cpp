/*
 * Supplies message icons and inline images from the shared graphic cache through one static
 * object.
 */
#include <string>

#include "shell/message_graphics.h"

#include "message/message_host.h"
#include "screen/graphic_cache.h"

namespace narv {
namespace {

class CachedMessageGraphics : public MessageGraphics {
 public:
  int LoadIcon(const std::string& file) override { return LoadDividedGraphic(1, 1, nullptr, true, file); }
  int InlineImage(const std::string& file) override {
    // The load comes first so that the lookup by the same name can find its entry; a failed load
    // or an entry without handles gives 0.
    if (!LoadGraphic(1, 1, 0, file)) return 0;
    const int entry = g_GraphicCache.Find(file);
    if (entry < 0 || static_cast<size_t>(entry) >= g_GraphicCache.Handles.size() ||
        g_GraphicCache.Handles[entry].empty())
      return 0;
    return g_GraphicCache.Handles[entry][0];
  }
};

}  // namespace

MessageGraphics& CachedMessageImages() {
  static CachedMessageGraphics graphics;
  return graphics;
}
}  // namespace narv
