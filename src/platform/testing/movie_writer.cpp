// Writes the movie clips of the tests through FFmpeg's encoders and muxers
// into memory.
#include "platform/testing_movie.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/movies/ffmpeg_api.h"

namespace {

using narv::platform::Ffmpeg;

// A growing in-memory file that the muxer writes through FFmpeg's I/O callbacks. The opaque
// pointer of both callbacks is this object, so it must outlive the AVIOContext.
struct Sink {
  std::vector<uint8_t> bytes;
  int64_t pos = 0;

  // Overwrites at pos and grows only past the end: with 100 bytes held and pos 90, writing 20
  // bytes replaces 10 and ends at 110. Muxers rely on this to go back and patch headers.
  static int Write(void* opaque, uint8_t* buf, int n) {
    auto* s = static_cast<Sink*>(opaque);
    const size_t end = static_cast<size_t>(s->pos) + static_cast<size_t>(n);
    if (end > s->bytes.size()) s->bytes.resize(end);
    std::memcpy(s->bytes.data() + s->pos, buf, static_cast<size_t>(n));
    s->pos = static_cast<int64_t>(end);
    return n;
  }
  static int64_t Seek(void* opaque, int64_t offset, int whence) {
    auto* s = static_cast<Sink*>(opaque);
    const int64_t size = static_cast<int64_t>(s->bytes.size());
    int64_t to = -1;
    // AVSEEK_FORCE is only a hint bit that may be mixed into whence, so it is masked off before
    // comparing.
    switch (whence & ~AVSEEK_FORCE) {
      // A size query answers without moving pos.
      case AVSEEK_SIZE: return size;
      case SEEK_SET: to = offset; break;
      case SEEK_CUR: to = s->pos + offset; break;
      case SEEK_END: to = size + offset; break;
      default: return -1;
    }
    if (to < 0) return -1;
    s->pos = to;
    return to;
  }
};

// Owns everything FFmpeg allocates for one clip except the frames and the scaler, so an early
// return releases it all. The streams belong to oc and need no release of their own.
struct Writer {
  Sink sink;
  AVIOContext* io = nullptr;
  AVFormatContext* oc = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;
  AVStream* vs = nullptr;
  AVStream* as = nullptr;
  AVPacket* pkt = Ffmpeg().av_packet_alloc();

  ~Writer() {
    Ffmpeg().avcodec_free_context(&video);
    Ffmpeg().avcodec_free_context(&audio);
    if (oc) Ffmpeg().avformat_free_context(oc);
    if (io) {
      // The buffer is freed through io because FFmpeg may have replaced the one handed in, and
      // avio_context_free does not free it.
      Ffmpeg().av_freep(&io->buffer);
      Ffmpeg().avio_context_free(&io);
    }
    Ffmpeg().av_packet_free(&pkt);
  }

  // Moves every packet the encoder has ready into the muxer. EAGAIN means it wants more input and
  // EOF that it is flushed; both are normal ends.
  bool Drain(AVCodecContext* c, AVStream* st) {
    for (;;) {
      const int r = Ffmpeg().avcodec_receive_packet(c, pkt);
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
      if (r < 0) return false;
      // Encoder and stream may count time in different units: pts 3 in units of 1/10 s becomes 300
      // in a stream counting 1/1000 s.
      Ffmpeg().av_packet_rescale_ts(pkt, c->time_base, st->time_base);
      pkt->stream_index = st->index;
      if (Ffmpeg().av_interleaved_write_frame(oc, pkt) < 0) return false;
    }
  }
  // A null frame starts the flush, after which the encoder takes no more frames.
  bool Encode(AVCodecContext* c, AVStream* st, const AVFrame* f) {
    return Ffmpeg().avcodec_send_frame(c, f) >= 0 && Drain(c, st);
  }
};

// Only allocates the context, leaving avcodec_open2 to the caller because the settings must be in
// place first. Storing it through out hands it to the Writer at once.
AVCodecContext* OpenEncoder(const char* name, AVCodecContext** out) {
  const AVCodec* codec = Ffmpeg().avcodec_find_encoder_by_name(name);
  if (!codec) return nullptr;
  *out = Ffmpeg().avcodec_alloc_context3(codec);
  return *out;
}

}  // namespace

// Sets up the encoders, streams and memory output, then encodes pictures and sound in step,
// flushes and finishes the container. Any failure gives an empty vector, never a partial clip.
std::vector<uint8_t> PlatformTest_WriteMovieClip(const PlatformTestClip& clip) {
  if (clip.colours.empty() || clip.width <= 0 || clip.height <= 0 || clip.fps <= 0) return {};
  if (!narv::platform::LoadFfmpeg()) return {};
  const char* container = "ogg";
  const char* videoCodec = "libtheora";
  const char* audioCodec = "libvorbis";
  if (clip.kind == PlatformTestClip::Kind::kMpeg1) {
    container = "mpeg";
    videoCodec = "mpeg1video";
    audioCodec = "mp2";
  } else if (clip.kind == PlatformTestClip::Kind::kAviMpeg4) {
    container = "avi";
    videoCodec = "mpeg4";
    audioCodec = "mp2";
  }
  Writer w;
  if (!w.pkt || Ffmpeg().avformat_alloc_output_context2(&w.oc, nullptr, container, nullptr) < 0 || !w.oc) return {};

  AVCodecContext* v = OpenEncoder(videoCodec, &w.video);
  if (!v) return {};
  v->width = clip.width;
  v->height = clip.height;
  v->time_base = AVRational{1, clip.fps};
  v->framerate = AVRational{clip.fps, 1};
  v->pix_fmt = AV_PIX_FMT_YUV420P;
  v->gop_size = clip.keyInterval > 0 ? clip.keyInterval : 12;
  // Without B-frames, packets leave the encoder in display order.
  v->max_b_frames = 0;
  // The best quality each encoder has, so flat colours come back close.
  v->flags |= AV_CODEC_FLAG_QSCALE;
  // The two scales run in opposite directions: for Theora 10 is the top quality, while for the
  // MPEG encoders the number is a quantiser, where lower is better.
  v->global_quality = FF_QP2LAMBDA * (clip.kind == PlatformTestClip::Kind::kOggTheora ? 10 : 2);
  // Such containers keep the codec headers in the stream parameters, so the flag must be set
  // before the encoder opens.
  if (w.oc->oformat->flags & AVFMT_GLOBALHEADER) v->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (Ffmpeg().avcodec_open2(v, v->codec, nullptr) < 0) return {};
  w.vs = Ffmpeg().avformat_new_stream(w.oc, nullptr);
  if (!w.vs || Ffmpeg().avcodec_parameters_from_context(w.vs->codecpar, v) < 0) return {};
  // Only a wish: avformat_write_header may choose another time base, which is why Drain reads the
  // stream's value for each packet.
  w.vs->time_base = v->time_base;

  AVCodecContext* a = nullptr;
  if (clip.sound) {
    a = OpenEncoder(audioCodec, &w.audio);
    if (!a) return {};
    a->sample_rate = 44100;
    // Takes the first format the encoder lists; the switch in the sample loop below writes to
    // match it.
    a->sample_fmt = a->codec->sample_fmts ? a->codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    Ffmpeg().av_channel_layout_copy(&a->ch_layout, &stereo);
    a->bit_rate = 128000;
    a->time_base = AVRational{1, 44100};
    if (w.oc->oformat->flags & AVFMT_GLOBALHEADER) a->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (Ffmpeg().avcodec_open2(a, a->codec, nullptr) < 0) return {};
    w.as = Ffmpeg().avformat_new_stream(w.oc, nullptr);
    if (!w.as || Ffmpeg().avcodec_parameters_from_context(w.as->codecpar, a) < 0) return {};
    w.as->time_base = a->time_base;
  }

  auto* buffer = static_cast<uint8_t*>(Ffmpeg().av_malloc(4096));
  if (!buffer) return {};
  w.io = Ffmpeg().avio_alloc_context(buffer, 4096, 1, &w.sink, nullptr, &Sink::Write, &Sink::Seek);
  if (!w.io) {
    // No context took the buffer over, so it is still ours to free.
    Ffmpeg().av_free(buffer);
    return {};
  }
  w.oc->pb = w.io;
  if (Ffmpeg().avformat_write_header(w.oc, nullptr) < 0) return {};

  AVFrame* frame = Ffmpeg().av_frame_alloc();
  AVFrame* rgb = Ffmpeg().av_frame_alloc();
  AVFrame* samples = Ffmpeg().av_frame_alloc();
  SwsContext* sws = Ffmpeg().sws_getContext(clip.width, clip.height, AV_PIX_FMT_BGRA, clip.width, clip.height,
                                   AV_PIX_FMT_YUV420P, SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
  bool ok = frame && rgb && samples && sws;
  if (ok) {
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = clip.width;
    frame->height = clip.height;
    rgb->format = AV_PIX_FMT_BGRA;
    rgb->width = clip.width;
    rgb->height = clip.height;
    ok = Ffmpeg().av_frame_get_buffer(frame, 0) >= 0 && Ffmpeg().av_frame_get_buffer(rgb, 0) >= 0;
  }
  // An encoder that reports no fixed frame size gets chunks of 1024 samples.
  const int frameSize = a ? (a->frame_size > 0 ? a->frame_size : 1024) : 0;
  if (ok && a) {
    samples->format = a->sample_fmt;
    samples->sample_rate = 44100;
    samples->nb_samples = frameSize;
    Ffmpeg().av_channel_layout_copy(&samples->ch_layout, &a->ch_layout);
    ok = Ffmpeg().av_frame_get_buffer(samples, 0) >= 0;
  }
  // Sound lasts exactly as long as the pictures: 5 frames at 10 fps give 22050 samples.
  const int64_t totalSamples = a ? int64_t{44100} * static_cast<int64_t>(clip.colours.size()) / clip.fps : 0;
  int64_t sampleAt = 0;
  // Encodes whole chunks until the target is reached, so it may run past it: with chunks of 1152
  // and a target of 4410, it stops at 4608. The next call carries on from there.
  auto encodeSoundUntil = [&](int64_t until) {
    while (ok && sampleAt < until) {
      // The encoder may still hold a reference to the previous samples, so they must not be
      // overwritten in place.
      ok = Ffmpeg().av_frame_make_writable(samples) >= 0;
      if (!ok) break;
      samples->nb_samples = static_cast<int>(std::min<int64_t>(frameSize, totalSamples - sampleAt));
      // A fixed-size encoder gets a full last chunk, its tail silent: with 954 samples left of
      // 1152, the other 198 are zeros.
      if (!(a->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE)) samples->nb_samples = frameSize;
      for (int i = 0; i < samples->nb_samples; ++i) {
        const double t = static_cast<double>(sampleAt + i) / 44100.0;
        const double s = sampleAt + i < totalSamples ? 0.5 * std::sin(2 * M_PI * 440.0 * t) : 0.0;
        for (int ch = 0; ch < 2; ++ch) {
          switch (a->sample_fmt) {
            case AV_SAMPLE_FMT_FLTP: reinterpret_cast<float*>(samples->data[ch])[i] = static_cast<float>(s); break;
            case AV_SAMPLE_FMT_FLT: reinterpret_cast<float*>(samples->data[0])[i * 2 + ch] = static_cast<float>(s); break;
            case AV_SAMPLE_FMT_S16P:
              reinterpret_cast<int16_t*>(samples->data[ch])[i] = static_cast<int16_t>(std::lround(s * 32767));
              break;
            default:
              reinterpret_cast<int16_t*>(samples->data[0])[i * 2 + ch] = static_cast<int16_t>(std::lround(s * 32767));
              break;
          }
        }
      }
      samples->pts = sampleAt;
      sampleAt += samples->nb_samples;
      ok = w.Encode(a, w.as, samples);
    }
  };
  for (size_t i = 0; ok && i < clip.colours.size(); ++i) {
    ok = Ffmpeg().av_frame_make_writable(frame) >= 0;
    if (!ok) break;
    // BGRA bytes read as a little-endian word are 0xAARRGGBB, so the clip's colour needs only an
    // opaque alpha.
    const uint32_t c = 0xFF000000u | clip.colours[i];
    for (int y = 0; y < clip.height; ++y) {
      // Rows are stepped by linesize, which may include padding beyond width * 4.
      auto* row = reinterpret_cast<uint32_t*>(rgb->data[0] + static_cast<ptrdiff_t>(y) * rgb->linesize[0]);
      std::fill(row, row + clip.width, c);
    }
    Ffmpeg().sws_scale(sws, rgb->data, rgb->linesize, 0, clip.height, frame->data, frame->linesize);
    frame->pts = static_cast<int64_t>(i);
    ok = w.Encode(v, w.vs, frame);
    // Sound follows each picture up to that picture's end, so the interleaving muxer need not hold
    // back one stream for long.
    if (a) encodeSoundUntil(std::min(totalSamples, int64_t{44100} * static_cast<int64_t>(i + 1) / clip.fps));
  }
  if (ok && a) encodeSoundUntil(totalSamples);
  // Both encoders must give up their delayed packets before the trailer closes the container.
  if (ok) ok = w.Encode(v, w.vs, nullptr);
  if (ok && a) ok = w.Encode(a, w.as, nullptr);
  if (ok) ok = Ffmpeg().av_write_trailer(w.oc) >= 0;
  // The last bytes may still sit in the I/O buffer; the flush brings them into the sink before it
  // is copied.
  if (ok) Ffmpeg().avio_flush(w.io);
  Ffmpeg().sws_freeContext(sws);
  Ffmpeg().av_frame_free(&frame);
  Ffmpeg().av_frame_free(&rgb);
  Ffmpeg().av_frame_free(&samples);
  return ok ? w.sink.bytes : std::vector<uint8_t>{};
}
