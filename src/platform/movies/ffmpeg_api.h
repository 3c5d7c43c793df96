// The FFmpeg entry points the movies and the test clip writer call, opened
// with FFmpeg's libraries at the first movie.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "platform/core/loaded_library.h"

// X(LIBRARY, NAME), LIBRARY the one that exports it.
#define NARV_FFMPEG_ENTRY_POINTS(X)                                                                            \
  X(avutil, av_frame_alloc)                                                                                    \
  X(avutil, av_frame_free)                                                                                     \
  X(avutil, av_frame_clone)                                                                                    \
  X(avutil, av_frame_unref)                                                                                    \
  X(avutil, av_frame_get_buffer)                                                                               \
  X(avutil, av_frame_make_writable)                                                                            \
  X(avutil, av_malloc)                                                                                         \
  X(avutil, av_free)                                                                                           \
  X(avutil, av_freep)                                                                                          \
  X(avutil, av_channel_layout_copy)                                                                            \
  X(avutil, av_channel_layout_default)                                                                         \
  X(avutil, av_channel_layout_compare)                                                                         \
  X(avutil, av_channel_layout_uninit)                                                                          \
  X(avutil, av_rescale_q)                                                                                      \
  X(avutil, av_rescale_q_rnd)                                                                                  \
  X(avutil, av_log_set_level)                                                                                  \
  X(avformat, avio_alloc_context)                                                                              \
  X(avformat, avio_context_free)                                                                               \
  X(avformat, avio_flush)                                                                                      \
  X(avformat, avformat_alloc_context)                                                                          \
  X(avformat, avformat_free_context)                                                                           \
  X(avformat, avformat_open_input)                                                                             \
  X(avformat, avformat_close_input)                                                                            \
  X(avformat, avformat_find_stream_info)                                                                       \
  X(avformat, av_find_best_stream)                                                                             \
  X(avformat, av_guess_frame_rate)                                                                             \
  X(avformat, av_read_frame)                                                                                   \
  X(avformat, avformat_seek_file)                                                                              \
  X(avformat, av_seek_frame)                                                                                   \
  X(avformat, avformat_alloc_output_context2)                                                                  \
  X(avformat, avformat_new_stream)                                                                             \
  X(avformat, avformat_write_header)                                                                           \
  X(avformat, av_interleaved_write_frame)                                                                      \
  X(avformat, av_write_trailer)                                                                                \
  X(avcodec, avcodec_find_decoder)                                                                             \
  X(avcodec, avcodec_find_encoder_by_name)                                                                     \
  X(avcodec, avcodec_alloc_context3)                                                                           \
  X(avcodec, avcodec_free_context)                                                                             \
  X(avcodec, avcodec_parameters_to_context)                                                                    \
  X(avcodec, avcodec_parameters_from_context)                                                                  \
  X(avcodec, avcodec_open2)                                                                                    \
  X(avcodec, avcodec_flush_buffers)                                                                            \
  X(avcodec, avcodec_send_packet)                                                                              \
  X(avcodec, avcodec_receive_frame)                                                                            \
  X(avcodec, avcodec_send_frame)                                                                               \
  X(avcodec, avcodec_receive_packet)                                                                           \
  X(avcodec, av_packet_alloc)                                                                                  \
  X(avcodec, av_packet_free)                                                                                   \
  X(avcodec, av_packet_clone)                                                                                  \
  X(avcodec, av_packet_unref)                                                                                  \
  X(avcodec, av_packet_rescale_ts)                                                                             \
  X(swscale, sws_getContext)                                                                                   \
  X(swscale, sws_getCachedContext)                                                                             \
  X(swscale, sws_scale)                                                                                        \
  X(swscale, sws_freeContext)                                                                                  \
  X(swresample, swr_alloc_set_opts2)                                                                           \
  X(swresample, swr_init)                                                                                      \
  X(swresample, swr_get_out_samples)                                                                           \
  X(swresample, swr_convert)                                                                                   \
  X(swresample, swr_free)

namespace narv::platform {

// A table with one member for each X entry of the list above, named after the FFmpeg function it
// stands for, so a call reads like the plain C call with Ffmpeg() in front: X(swscale, sws_scale)
// is what lets movie.cpp write Ffmpeg().sws_scale(...). Callers use the members without testing
// them for null, which holds because LoadFfmpeg hands the table out only when the full list
// resolved. Types, struct fields and constants still come from the FFmpeg headers at compile time,
// so the libraries opened at run time must have the same binary interface as those headers.
struct FfmpegApi {
  // The same list declares the members here and looks them up in LoadFfmpeg, so the two cannot
  // drift apart. To call another FFmpeg function, add its X entry under the library that exports
  // it; nothing else changes as long as that library is among the five LoadFfmpeg opens. Each
  // added entry also becomes a requirement: if a system's library lacks it, LoadFfmpeg answers
  // null and no movie opens at all, not just those that need the function. Macros and inline
  // functions from the headers need no entry unless they call an exported function themselves.
  NARV_FFMPEG_ENTRY_POINTS(NARV_ENTRY_POINT_MEMBER)
};

// Opens the libraries at the first call; null when one of them or one of
// the entry points is missing, which makes every file no movie.
const FfmpegApi* LoadFfmpeg();
// The entry points, for code that runs only once LoadFfmpeg has answered
// them (a movie, a clip being written).
inline const FfmpegApi& Ffmpeg() { return *LoadFfmpeg(); }

}  // namespace narv::platform
