/*
 * Fills one process-wide table of FFmpeg function pointers on first use and hands out the same
 * pointer from then on. The shared libraries are opened by name at run time, the header's
 * entry-point list is expanded to look up each function, and the table is released to callers only
 * when the whole list was found.
 */
#include "platform/movies/ffmpeg_api.h"

namespace narv::platform {

// The outcome of the first call is kept for the life of the process, failure included: a null
// answer is not retried. Movie::Open calls this before it builds a Movie::Impl, because that
// type's member initialisers already allocate frames through the table.
const FfmpegApi* LoadFfmpeg() {
  // Initialisation of a function-local static runs once even when several threads arrive together,
  // so no caller can see a half-filled table.
  static const FfmpegApi* const loaded = []() -> const FfmpegApi* {
    // Static, because the pointer to it outlives the lambda.
    static FfmpegApi table;
    // The variable names matter: they are the first arguments of the X entries in the header's
    // list, so a library added there needs a variable of that name here.
    const LoadedLibrary avutil(NARV_SONAME_AVUTIL), avformat(NARV_SONAME_AVFORMAT),
        avcodec(NARV_SONAME_AVCODEC), swscale(NARV_SONAME_SWSCALE), swresample(NARV_SONAME_SWRESAMPLE);
    bool ok = true;
    // One expansion covers the whole list, and the check of ok comes after it, so a single missing
    // function rejects the entire table.
    NARV_FFMPEG_ENTRY_POINTS(NARV_ENTRY_POINT_RESOLVE)
    if (!ok) return nullptr;
    // Called through the table itself, so it has to stay after the check above. The level is
    // global to FFmpeg and silences its messages about damaged or unknown files.
    table.av_log_set_level(AV_LOG_QUIET);
    return &table;
  }();
  return loaded;
}

}  // namespace narv::platform
