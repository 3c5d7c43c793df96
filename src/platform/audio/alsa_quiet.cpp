// libasound writes every failure of a device open to standard error, several
// lines for one machine without a sound card. SDL's ALSA driver opens the
// library by its run-time name, so the instance SDL uses is the one opened
// here first, and its error handler is the one set here.
#include "platform/audio/alsa_quiet.h"

#include "platform/core/loaded_library.h"

namespace narv::platform::audio {
namespace {

// The run-time name SDL's ALSA driver opens, and the signature of the
// library's error handler.
constexpr const char* kAlsaSoname = "libasound.so.2";
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int err, const char* fmt, ...);
using SetAlsaErrorHandler = int (*)(AlsaErrorHandler handler);

void Silent(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void QuietAlsaErrors() {
  static const bool done = [] {
    static const LoadedLibrary alsa(kAlsaSoname);
    SetAlsaErrorHandler set = nullptr;
    if (alsa.Resolve("snd_lib_error_set_handler", set)) set(&Silent);
    return true;
  }();
  (void)done;
}

}  // namespace narv::platform::audio
