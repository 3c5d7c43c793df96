#include "platform/movies/movie.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/audio/mixer.h"
#include "platform/files/game_file_source.h"
#include "platform/movies/ffmpeg_api.h"
#include "platform/state/state.h"

namespace narv::platform {
namespace {

constexpr int kIoBufferBytes = 64 * 1024;
// Sound is decoded this far ahead of the picture, so the mixer never waits
// for the next frame loop pass.
constexpr int64_t kSoundLeadMicros = 250'000;
// Video packets held while the sound reads ahead of them.
constexpr size_t kMaxQueuedPackets = 512;
// Undecodable packets in a row after which the movie counts as ended.
constexpr int kMaxDecodeErrors = 16;
constexpr double kMinSpeed = 0.01, kMaxSpeed = 100.0;

// Containers a movie is played from. FFmpeg also reads still images, image
// sequences and text files as "video"; those must stay no movie.
bool IsMovieContainer(const char* name) {
  static const char* const kNames[] = {"ogg", "mov,mp4,m4a,3gp,3g2,mj2", "mpeg", "mpegts", "mpegvideo", "avi",
                                       "asf", "matroska,webm", "flv", "m4v", "h264", "hevc"};
  for (const char* n : kNames) {
    if (std::strcmp(name, n) == 0) return true;
  }
  return false;
}

std::vector<Movie*>& LiveMovies() {
  static auto& movies = *new std::vector<Movie*>;
  return movies;
}

int64_t NowMicros() { return State().clock.Micros(); }

// The movie's file, read piecewise through the stream provider as FFmpeg
// asks.
struct Source : GameFileSource {
  using GameFileSource::GameFileSource;

  static int ReadPacket(void* opaque, uint8_t* buf, int n) {
    auto* s = static_cast<Source*>(opaque);
    if (!s->IsOpen()) return AVERROR(EIO);
    const int64_t got = s->Read(buf, n);
    if (got < 0) return AVERROR(EIO);
    if (got == 0) return AVERROR_EOF;
    return static_cast<int>(got);
  }
  static int64_t SeekPacket(void* opaque, int64_t offset, int whence) {
    auto* s = static_cast<Source*>(opaque);
    switch (whence & ~AVSEEK_FORCE) {
      case AVSEEK_SIZE: return s->Size();
      case SEEK_SET: return s->SeekTo(offset);
      case SEEK_CUR: return s->SeekTo(s->Pos() + offset);
      case SEEK_END: return s->SeekTo(s->Size() + offset);
      default: return -1;
    }
  }
};

// The sound track's samples on their way into the mix: 44.1 kHz stereo,
// placed on the mixer's frame timeline. Every field is used under the mixer
// lock.
class MovieSound : public audio::MixStream {
 public:
  std::vector<float> fifo;
  size_t head = 0;         // the first unplayed sample in fifo
  int64_t nextFrame = 0;   // the mix frame fifo[head] plays at
  bool placed = false;     // nextFrame is known (set by the first samples after a start or seek)
  bool active = false;     // playing
  float gain = 1.0f;

  size_t Frames() const { return (fifo.size() - head) / 2; }
  void Clear() {
    fifo.clear();
    head = 0;
    placed = false;
  }

  void Render(float* out, int frames, int64_t first) override {
    if (!active || !placed) return;
    size_t avail = Frames();
    if (nextFrame < first) {
      // Samples whose time has passed (the clock jumped, or the decoder was
      // late) are dropped, so sound and picture stay together.
      const int64_t drop = std::min<int64_t>(static_cast<int64_t>(avail), first - nextFrame);
      head += static_cast<size_t>(drop) * 2;
      nextFrame += drop;
      avail -= static_cast<size_t>(drop);
      if (nextFrame < first) return;
    }
    const int64_t off = nextFrame - first;
    if (off >= frames) return;
    const int n = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(avail), frames - off));
    const float* src = fifo.data() + head;
    float* dst = out + off * 2;
    for (int k = 0; k < n * 2; ++k) dst[k] += gain * src[k];
    head += static_cast<size_t>(n) * 2;
    nextFrame += n;
    if (head >= 1 << 16 && head * 2 >= fifo.size()) {
      fifo.erase(fifo.begin(), fifo.begin() + static_cast<std::ptrdiff_t>(head));
      head = 0;
    }
  }
};

struct FrameDeleter {
  void operator()(AVFrame* f) const { Ffmpeg().av_frame_free(&f); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;

}  // namespace

struct Movie::Impl {
  Source source;
  AVIOContext* io = nullptr;
  AVFormatContext* fmt = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;
  int videoIndex = -1, audioIndex = -1;
  SwsContext* sws = nullptr;
  SwrContext* swr = nullptr;
  int swrInRate = 0;
  // The form of the sound the resampler takes: the decoder's at the start,
  // then that of the frames, which a damaged or changing stream may alter.
  int swrFormat = -1, swrRate = 0;
  AVChannelLayout swrLayout{};
  std::deque<AVPacket*> videoQueue;
  AVPacket* packet = nullptr;
  FramePtr decoded{Ffmpeg().av_frame_alloc()};
  FramePtr pending;   // the next frame, decoded, not shown yet
  FramePtr audioFrame{Ffmpeg().av_frame_alloc()};
  std::vector<float> resampled;

  int width = 0, height = 0;
  int64_t startMicros = 0;     // the time stamp of the first frame
  int64_t durationMicros = 0;  // 0 when unknown
  int frameMicros = 0;
  int frameCount = 0;
  std::shared_ptr<PixelBuffer> target;

  // Decoding state.
  bool demuxEnded = false;
  bool videoFlushed = false, videoDrained = false;
  bool audioFlushed = false;
  int decodeErrors = 0;
  int64_t shownMicros = -1;  // the frame on show
  int64_t videoEndMicros = -1;  // where the last frame ends, once the video is drained
  int64_t audioEndMicros = 0;   // movie time the decoded sound reaches
  int64_t lastVideoMicros = -1;

  // The playback clock: movie time = baseMovie + (clock - baseClock) x speed.
  bool playing = false;
  bool ended = false;
  int64_t baseMovie = 0, baseClock = 0;
  double speed = 1.0;
  int volume = 10000;
  std::shared_ptr<MovieSound> sound = std::make_shared<MovieSound>();

  ~Impl() {
    {
      auto lock = audio::TheMixer().LockBeforeCatchUp();
      audio::TheMixer().RemoveStream(sound.get());
    }
    CloseInput();
    Ffmpeg().av_packet_free(&packet);
  }

  int64_t MovieNow() const {
    if (!playing) return baseMovie;
    return baseMovie + static_cast<int64_t>(static_cast<double>(NowMicros() - baseClock) * speed);
  }

  void CloseInput() {
    ClearQueue();
    pending.reset();
    Ffmpeg().avcodec_free_context(&video);
    Ffmpeg().avcodec_free_context(&audio);
    Ffmpeg().avformat_close_input(&fmt);
    if (io) {
      Ffmpeg().av_freep(&io->buffer);
      Ffmpeg().avio_context_free(&io);
    }
    Ffmpeg().sws_freeContext(sws);
    sws = nullptr;
    Ffmpeg().swr_free(&swr);
    Ffmpeg().av_channel_layout_uninit(&swrLayout);
    source.Close();
  }

  void ClearQueue() {
    for (AVPacket* p : videoQueue) Ffmpeg().av_packet_free(&p);
    videoQueue.clear();
  }

  static AVCodecContext* OpenDecoder(AVStream* st) {
    const AVCodec* codec = Ffmpeg().avcodec_find_decoder(st->codecpar->codec_id);
    if (!codec) return nullptr;
    AVCodecContext* c = Ffmpeg().avcodec_alloc_context3(codec);
    if (!c) return nullptr;
    // One thread under the virtual clock, so a run decodes the same way
    // every time.
    c->thread_count = State().clock.IsVirtual() ? 1 : 0;
    if (Ffmpeg().avcodec_parameters_to_context(c, st->codecpar) < 0 || Ffmpeg().avcodec_open2(c, codec, nullptr) < 0) {
      Ffmpeg().avcodec_free_context(&c);
      return nullptr;
    }
    c->pkt_timebase = st->time_base;
    return c;
  }

  // The frame time, the frame count and the length. Containers that hold
  // neither a frame count nor the video's length (an MPEG program stream)
  // are read through once for the time stamps of their video packets.
  bool Measure() {
    AVStream* vs = fmt->streams[videoIndex];
    const AVRational rate = Ffmpeg().av_guess_frame_rate(fmt, vs, nullptr);
    frameMicros = rate.num > 0 && rate.den > 0 ? static_cast<int>(std::lround(1e6 * rate.den / rate.num)) : 0;
    const AVRational micro{1, 1'000'000};
    int64_t count = vs->nb_frames;
    durationMicros = 0;
    if (vs->duration != AV_NOPTS_VALUE && vs->duration > 0 &&
        (count > 0 || fmt->duration_estimation_method == AVFMT_DURATION_FROM_STREAM)) {
      durationMicros = Ffmpeg().av_rescale_q(vs->duration, vs->time_base, micro);
    } else {
      count = 0;
      int64_t first = AV_NOPTS_VALUE, end = AV_NOPTS_VALUE;
      while (Ffmpeg().av_read_frame(fmt, packet) >= 0) {
        if (packet->stream_index == videoIndex) {
          ++count;
          const int64_t ts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
          if (ts != AV_NOPTS_VALUE) {
            if (first == AV_NOPTS_VALUE || ts < first) first = ts;
            if (end == AV_NOPTS_VALUE || ts + packet->duration > end) end = ts + packet->duration;
          }
        }
        Ffmpeg().av_packet_unref(packet);
      }
      if (end != AV_NOPTS_VALUE) durationMicros = std::max<int64_t>(0, MicrosOf(end, vs->time_base));
      if (frameMicros > 0) durationMicros = std::max(durationMicros, count * frameMicros);
      // Back to the start of the file for playing.
      if (!OpenInput(false)) return false;
    }
    if (count <= 0 && frameMicros > 0) count = (durationMicros + frameMicros / 2) / frameMicros;
    frameCount = static_cast<int>(std::clamp<int64_t>(count, 0, INT32_MAX));
    return true;
  }

  // Opens the container and its decoders at the start of the file; with
  // `measure`, finds the movie's length too.
  bool OpenInput(bool measure) {
    CloseInput();
    if (!source.Open()) return false;
    auto* buffer = static_cast<uint8_t*>(Ffmpeg().av_malloc(kIoBufferBytes));
    if (!buffer) return false;
    io = Ffmpeg().avio_alloc_context(buffer, kIoBufferBytes, 0, &source, &Source::ReadPacket, nullptr,
                                     &Source::SeekPacket);
    if (!io) {
      Ffmpeg().av_free(buffer);
      return false;
    }
    fmt = Ffmpeg().avformat_alloc_context();
    if (!fmt) return false;
    fmt->pb = io;
    // Probed by content alone: the name's extension must not make a movie.
    if (Ffmpeg().avformat_open_input(&fmt, "", nullptr, nullptr) < 0) {
      fmt = nullptr;  // freed by the failed open
      return false;
    }
    if (!IsMovieContainer(fmt->iformat->name)) return false;
    if (Ffmpeg().avformat_find_stream_info(fmt, nullptr) < 0) return false;
    videoIndex = Ffmpeg().av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (videoIndex < 0) return false;
    AVStream* vs = fmt->streams[videoIndex];
    video = OpenDecoder(vs);
    if (!video) return false;
    audioIndex = Ffmpeg().av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, videoIndex, nullptr, 0);
    if (audioIndex >= 0) {
      audio = OpenDecoder(fmt->streams[audioIndex]);
      if (!audio || !MakeResampler()) {
        Ffmpeg().avcodec_free_context(&audio);
        audioIndex = -1;
      }
    }
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
      if (static_cast<int>(i) != videoIndex && static_cast<int>(i) != audioIndex) {
        fmt->streams[i]->discard = AVDISCARD_ALL;
      }
    }
    // Movie time 0 is the first frame: the position and the length count
    // the picture, and sound from before it is cut.
    if (vs->start_time != AV_NOPTS_VALUE) {
      startMicros = Ffmpeg().av_rescale_q(vs->start_time, vs->time_base, AVRational{1, 1'000'000});
    } else {
      startMicros = fmt->start_time != AV_NOPTS_VALUE ? fmt->start_time : 0;
    }
    if (!packet) packet = Ffmpeg().av_packet_alloc();
    if (!packet || !decoded || !audioFrame) return false;
    if (measure && !Measure()) return false;
    demuxEnded = videoFlushed = videoDrained = audioFlushed = false;
    decodeErrors = 0;
    lastVideoMicros = -1;
    videoEndMicros = -1;
    audioEndMicros = 0;
    return true;
  }

  // A resampler for the form the decoder announces.
  bool MakeResampler() {
    if (!audio) return false;
    if (swrRate <= 0) {
      AVChannelLayout layout{};
      if (audio->ch_layout.nb_channels > 0) {
        Ffmpeg().av_channel_layout_copy(&layout, &audio->ch_layout);
      } else {
        Ffmpeg().av_channel_layout_default(&layout, 2);
      }
      const bool made = MakeResamplerFor(audio->sample_fmt, layout, audio->sample_rate);
      Ffmpeg().av_channel_layout_uninit(&layout);
      return made;
    }
    AVChannelLayout layout{};
    Ffmpeg().av_channel_layout_copy(&layout, &swrLayout);
    const bool made = MakeResamplerFor(swrFormat, layout, swrRate);
    Ffmpeg().av_channel_layout_uninit(&layout);
    return made;
  }

  bool MakeResamplerFor(int format, const AVChannelLayout& layout, int rate) {
    Ffmpeg().swr_free(&swr);
    if (rate <= 0 || format < 0 || layout.nb_channels <= 0) return false;
    swrFormat = format;
    swrRate = rate;
    Ffmpeg().av_channel_layout_uninit(&swrLayout);
    if (Ffmpeg().av_channel_layout_copy(&swrLayout, &layout) < 0) return false;
    swrInRate = static_cast<int>(std::clamp(std::lround(rate * speed), 1L, 1L << 26));
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    // The source rate times the speed in, the mix rate out: the sound plays
    // faster or slower with the movie's clock.
    const int r = Ffmpeg().swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_FLT, audio::kMixRate, &swrLayout,
                                      static_cast<AVSampleFormat>(format), swrInRate, 0, nullptr);
    if (r < 0 || Ffmpeg().swr_init(swr) < 0) {
      Ffmpeg().swr_free(&swr);
      return false;
    }
    return true;
  }

  // Whether the resampler takes frames of this form; one made for another
  // would read planes the frame does not have.
  bool ResamplerFits(const AVFrame& f) const {
    return swr && f.format == swrFormat && f.sample_rate == swrRate &&
           Ffmpeg().av_channel_layout_compare(&f.ch_layout, &swrLayout) == 0;
  }

  int64_t MicrosOf(int64_t ts, AVRational tb) const {
    return Ffmpeg().av_rescale_q(ts, tb, AVRational{1, 1'000'000}) - startMicros;
  }

  // Reads the next packet of either stream: sound is decoded at once, video
  // waits in the queue. false at the end of the file or of its readable part.
  bool ReadPacket() {
    if (demuxEnded) return false;
    for (;;) {
      const int r = Ffmpeg().av_read_frame(fmt, packet);
      if (r < 0) {
        // The end, or bytes that cannot be read on: the movie ends here.
        demuxEnded = true;
        return false;
      }
      if (packet->stream_index == videoIndex) {
        AVPacket* copy = Ffmpeg().av_packet_clone(packet);
        Ffmpeg().av_packet_unref(packet);
        if (!copy) {
          demuxEnded = true;
          return false;
        }
        videoQueue.push_back(copy);
        return true;
      }
      if (packet->stream_index == audioIndex) {
        DecodeAudio(packet);
        Ffmpeg().av_packet_unref(packet);
        return true;
      }
      Ffmpeg().av_packet_unref(packet);
    }
  }

  void DecodeAudio(const AVPacket* p) {
    if (!audio) return;
    if (Ffmpeg().avcodec_send_packet(audio, p) < 0 && p) return;
    while (Ffmpeg().avcodec_receive_frame(audio, audioFrame.get()) == 0) {
      PushSound(*audioFrame);
      Ffmpeg().av_frame_unref(audioFrame.get());
    }
  }

  void PushSound(const AVFrame& f) {
    if (f.nb_samples <= 0 || audio->sample_rate <= 0) return;
    if (!ResamplerFits(f)) {
      // The samples still queued in the old resampler are given up with it.
      if (!MakeResamplerFor(f.format, f.ch_layout, f.sample_rate)) return;
    }
    int64_t ts = f.best_effort_timestamp;
    int64_t at = ts != AV_NOPTS_VALUE ? MicrosOf(ts, fmt->streams[audioIndex]->time_base) : audioEndMicros;
    audioEndMicros = at + int64_t{f.nb_samples} * 1'000'000 / audio->sample_rate;
    const int room = Ffmpeg().swr_get_out_samples(swr, f.nb_samples);
    if (room <= 0) return;
    resampled.resize(static_cast<size_t>(room) * 2);
    uint8_t* out[1] = {reinterpret_cast<uint8_t*>(resampled.data())};
    const int n = Ffmpeg().swr_convert(swr, out, room, const_cast<const uint8_t**>(f.extended_data), f.nb_samples);
    if (n <= 0) return;
    auto& mixer = audio::TheMixer();
    auto lock = mixer.LockBeforeCatchUp();
    MovieSound& s = *sound;
    size_t skip = 0;
    if (!s.placed) {
      // The first samples after a start or a seek: those before the movie's
      // position are cut, the rest placed on the mix timeline from now.
      const int64_t offsetMicros = at - MovieNow();
      const int64_t offsetFrames =
          static_cast<int64_t>(static_cast<double>(offsetMicros) / speed * audio::kMixRate / 1e6);
      if (offsetFrames < 0) {
        skip = static_cast<size_t>(std::min<int64_t>(n, -offsetFrames));
        if (skip >= static_cast<size_t>(n)) return;
      }
      s.placed = true;
      s.nextFrame = mixer.NowFrame() + std::max<int64_t>(0, offsetFrames);
    }
    s.fifo.insert(s.fifo.end(), resampled.begin() + static_cast<std::ptrdiff_t>(skip * 2),
                  resampled.begin() + static_cast<std::ptrdiff_t>(n) * 2);
  }

  // Decodes the next video frame into `pending`; false when the video has
  // no more frames.
  bool DecodeNextFrame() {
    while (!videoDrained) {
      const int r = Ffmpeg().avcodec_receive_frame(video, decoded.get());
      if (r == 0) {
        decodeErrors = 0;
        int64_t ts = decoded->best_effort_timestamp;
        int64_t at = ts != AV_NOPTS_VALUE ? MicrosOf(ts, fmt->streams[videoIndex]->time_base)
                                          : lastVideoMicros + std::max(frameMicros, 1);
        if (lastVideoMicros >= 0 && at <= lastVideoMicros) at = lastVideoMicros + 1;
        lastVideoMicros = at;
        decoded->pts = at;  // movie time from here on
        pending.reset(Ffmpeg().av_frame_clone(decoded.get()));
        Ffmpeg().av_frame_unref(decoded.get());
        if (!pending) {
          videoDrained = true;
          break;
        }
        return true;
      }
      if (r != AVERROR(EAGAIN)) {
        videoDrained = true;
        break;
      }
      if (videoFlushed) {
        videoDrained = true;
        break;
      }
      while (videoQueue.empty() && ReadPacket()) {
      }
      if (videoQueue.empty()) {
        Ffmpeg().avcodec_send_packet(video, nullptr);
        videoFlushed = true;
        continue;
      }
      AVPacket* p = videoQueue.front();
      videoQueue.pop_front();
      const int sent = Ffmpeg().avcodec_send_packet(video, p);
      Ffmpeg().av_packet_free(&p);
      if (sent < 0 && sent != AVERROR(EAGAIN) && ++decodeErrors > kMaxDecodeErrors) {
        // Damaged beyond decoding: the movie ends at the last good frame.
        demuxEnded = true;
        ClearQueue();
        Ffmpeg().avcodec_send_packet(video, nullptr);
        videoFlushed = true;
      }
    }
    if (videoEndMicros < 0) videoEndMicros = std::max<int64_t>(lastVideoMicros, 0) + std::max(frameMicros, 0);
    return false;
  }

  void Show(const AVFrame& f) {
    shownMicros = f.pts;
    if (!target || f.width <= 0 || f.height <= 0) return;
    sws = Ffmpeg().sws_getCachedContext(sws, f.width, f.height, static_cast<AVPixelFormat>(f.format), target->Width(),
                               target->Height(), AV_PIX_FMT_BGRA, SWS_BILINEAR | SWS_ACCURATE_RND, nullptr,
                               nullptr, nullptr);
    if (!sws) return;
    uint8_t* dst[4] = {reinterpret_cast<uint8_t*>(target->Data()), nullptr, nullptr, nullptr};
    int stride[4] = {target->StrideBytes(), 0, 0, 0};
    Ffmpeg().sws_scale(sws, f.data, f.linesize, 0, f.height, dst, stride);
  }

  // Shows the last frame that starts at or before `when` (the first frame
  // when none does yet, so there is always a picture).
  void ShowUpTo(int64_t when) {
    FramePtr latest;
    for (;;) {
      if (!pending && !DecodeNextFrame()) break;
      if (pending->pts > when && (latest || shownMicros >= 0)) break;
      latest = std::move(pending);
    }
    if (latest) Show(*latest);
  }

  void FillSound(int64_t until) {
    if (!audio) return;
    while (audioEndMicros < until && videoQueue.size() < kMaxQueuedPackets && ReadPacket()) {
    }
    if (demuxEnded && !audioFlushed) {
      audioFlushed = true;
      DecodeAudio(nullptr);
    }
  }

  bool AtEnd(int64_t now) const { return videoDrained && !pending && now >= videoEndMicros; }

  void Advance() {
    if (!playing || !fmt) return;
    const int64_t now = MovieNow();
    ShowUpTo(now);
    if (AtEnd(now)) {
      baseMovie = videoEndMicros;
      playing = false;
      ended = true;
      auto lock = audio::TheMixer().Lock();
      sound->active = false;
      sound->Clear();
      return;
    }
    FillSound(now + static_cast<int64_t>(kSoundLeadMicros * speed));
  }

  void ResetSound() {
    auto lock = audio::TheMixer().Lock();
    sound->Clear();
    if (swr && audio) MakeResampler();
  }

  // Repositions the decoders at `when` and shows its frame.
  void SeekTo(int64_t when) {
    bool ok = false;
    {
      const AVStream* vs = fmt->streams[videoIndex];
      // Rounded down, so the demuxer goes to the keyframe at or before it.
      const int64_t ts =
          Ffmpeg().av_rescale_q_rnd(when + startMicros, AVRational{1, 1'000'000}, vs->time_base, AV_ROUND_DOWN);
      ok = Ffmpeg().avformat_seek_file(fmt, videoIndex, INT64_MIN, ts, ts, 0) >= 0 ||
           Ffmpeg().av_seek_frame(fmt, videoIndex, ts, AVSEEK_FLAG_BACKWARD) >= 0;
    }
    if (ok) {
      ClearQueue();
      pending.reset();
      Ffmpeg().avcodec_flush_buffers(video);
      if (audio) Ffmpeg().avcodec_flush_buffers(audio);
      demuxEnded = videoFlushed = videoDrained = audioFlushed = false;
      decodeErrors = 0;
      lastVideoMicros = -1;
      videoEndMicros = -1;
    } else {
      // From the start of the file: always possible, and exact.
      if (!OpenInput(false)) {
        CloseInput();
        return;
      }
    }
    audioEndMicros = when;
    ResetSound();
    shownMicros = -1;
    baseMovie = when;
    baseClock = NowMicros();
    ended = false;
    // The frame covering `when`: the last one starting at or before it.
    ShowUpTo(when);
  }
};

Movie::Movie(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) { LiveMovies().push_back(this); }

Movie::~Movie() {
  auto& live = LiveMovies();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

std::shared_ptr<Movie> Movie::Open(const char* path) {
  if (!path || !*path) return nullptr;
  if (!LoadFfmpeg()) return nullptr;
  auto impl = std::make_unique<Impl>();
  impl->source.SetPath(path);
  if (!impl->OpenInput(true)) return nullptr;
  AVCodecParameters* par = impl->fmt->streams[impl->videoIndex]->codecpar;
  impl->width = par->width;
  impl->height = par->height;
  if (impl->width <= 0 || impl->height <= 0 || impl->width > kMaxImageSide || impl->height > kMaxImageSide) {
    return nullptr;
  }
  // A movie whose first frame cannot be decoded is no movie.
  if (!impl->DecodeNextFrame()) return nullptr;
  {
    auto lock = audio::TheMixer().LockBeforeCatchUp();
    audio::TheMixer().AddStream(impl->sound);
  }
  return std::shared_ptr<Movie>(new Movie(std::move(impl)));
}

int Movie::Width() const { return impl_->width; }
int Movie::Height() const { return impl_->height; }

void Movie::SetTarget(std::shared_ptr<PixelBuffer> target) {
  impl_->target = std::move(target);
  if (impl_->fmt) impl_->ShowUpTo(impl_->MovieNow());
}

void Movie::Play() {
  Impl& m = *impl_;
  if (!m.fmt) return;
  if (m.ended) m.SeekTo(0);
  if (!m.fmt || m.playing) return;
  m.playing = true;
  m.baseClock = NowMicros();
  {
    auto lock = audio::TheMixer().Lock();
    // Sound held since the pause goes on from the present.
    if (m.sound->placed) m.sound->nextFrame = audio::TheMixer().NowFrame();
    m.sound->active = true;
  }
  m.FillSound(m.MovieNow() + static_cast<int64_t>(kSoundLeadMicros * m.speed));
}

void Movie::Pause() {
  Impl& m = *impl_;
  if (!m.playing) return;
  m.baseMovie = m.MovieNow();
  m.playing = false;
  // The mix catches up to the present first, so what is left in the queue
  // starts at the paused position.
  auto lock = audio::TheMixer().Lock();
  m.sound->active = false;
}

void Movie::Seek(int64_t ms) {
  Impl& m = *impl_;
  if (!m.fmt) return;
  int64_t when = std::max<int64_t>(0, ms) * 1000;
  if (m.durationMicros > 0) when = std::min(when, m.durationMicros);
  const bool wasPlaying = m.playing;
  m.playing = false;
  {
    auto lock = audio::TheMixer().Lock();
    m.sound->active = false;
  }
  m.SeekTo(when);
  if (wasPlaying) Play();
}

int64_t Movie::TellMs() const {
  const Impl& m = *impl_;
  int64_t t = m.MovieNow();
  if (m.videoEndMicros >= 0) {
    t = std::min(t, m.videoEndMicros);
  } else if (m.durationMicros > 0) {
    t = std::min(t, m.durationMicros);
  }
  return std::max<int64_t>(0, t) / 1000;
}

bool Movie::Playing() const { return impl_->playing; }
int Movie::FrameCount() const { return impl_->frameCount; }
int Movie::FrameTimeMicros() const { return impl_->frameMicros; }

void Movie::SetVolume(int vol) {
  Impl& m = *impl_;
  m.volume = std::clamp(vol, 0, 10000);
  const float gain = m.volume <= 0 ? 0.0f : static_cast<float>(std::pow(10.0, (m.volume - 10000) / 100.0 / 20.0));
  auto lock = audio::TheMixer().Lock();
  m.sound->gain = gain;
}

bool Movie::SetSpeed(double factor) {
  Impl& m = *impl_;
  if (!(factor > 0) || !std::isfinite(factor)) return false;
  factor = std::clamp(factor, kMinSpeed, kMaxSpeed);
  if (factor == m.speed) return true;
  m.baseMovie = m.MovieNow();
  m.baseClock = NowMicros();
  m.speed = factor;
  // The sound queued at the old speed is dropped; what follows is placed
  // again on the new clock.
  m.ResetSound();
  return true;
}

void Movie::Advance() { impl_->Advance(); }

void AdvanceMovies() {
  for (Movie* m : LiveMovies()) {
    try {
      m->Advance();
    } catch (...) {
    }
  }
}

}  // namespace narv::platform
