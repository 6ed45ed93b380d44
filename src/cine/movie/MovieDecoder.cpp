#include "cine/movie/MovieDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <stdexcept>

namespace qz::app {

struct MovieDecoder::State {
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    SwsContext* scaler = nullptr;
    SwrContext* resampler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int32_t videoStream = -1;
    int32_t audioTrack = -1;
    bool flushed = false;
    int64_t frameCount = 0;
    std::string container;
    std::string codec;
    int32_t width = 0;
    int32_t height = 0;
    double fps = 0.0;
    double duration = 0.0;
    std::vector<AudioTrack> tracks;
    std::vector<float> dropped; ///< audio decoded for a caller that wants none
    std::vector<std::string> messages; ///< FFmpeg's warnings and errors about this movie
    std::string pendingMessage;        ///< the start of a message whose line feed is still to come
    std::string failure;               ///< why decoding stopped early; empty when it did not

    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State() {
        swr_free(&resampler);
        sws_freeContext(scaler);
        avcodec_free_context(&audio);
        avcodec_free_context(&video);
        avformat_close_input(&format);
        av_frame_free(&frame);
        av_packet_free(&packet);
    }
};

namespace {

// FFmpeg logs through one process-wide callback; the decoder whose call is
// running on this thread (set by LogScope) takes the messages of that call.
thread_local MovieDecoder::State* loggingDecoder = nullptr;

void keepLogLine(void* context, int level, const char* format, va_list args) {
    MovieDecoder::State* s = loggingDecoder;
    if (s == nullptr || level > AV_LOG_WARNING) return;
    char text[1024];
    std::vsnprintf(text, sizeof text, format, args);
    if (s->pendingMessage.empty() && context != nullptr) {
        const AVClass* type = *static_cast<const AVClass* const*>(context);
        if (type != nullptr && type->item_name != nullptr) s->pendingMessage = std::string(type->item_name(context)) + ": ";
    }
    s->pendingMessage += text;
    if (s->pendingMessage.ends_with('\n')) {
        s->pendingMessage.pop_back();
        // An error is data lost (a corrupt or cut packet the demuxer drops).
        if (level <= AV_LOG_ERROR && s->failure.empty()) s->failure = s->pendingMessage;
        s->messages.push_back(std::move(s->pendingMessage));
        s->pendingMessage.clear();
    }
}

/// Routes FFmpeg's messages to `s` for the life of the scope.
class LogScope {
public:
    explicit LogScope(MovieDecoder::State& s) : previous_(loggingDecoder) {
        static std::once_flag installed;
        std::call_once(installed, [] { av_log_set_callback(keepLogLine); });
        loggingDecoder = &s;
    }
    ~LogScope() { loggingDecoder = previous_; }
    LogScope(const LogScope&) = delete;
    LogScope& operator=(const LogScope&) = delete;

private:
    MovieDecoder::State* previous_;
};

/// Records the first failure of the decoding.
void fail(MovieDecoder::State& s, std::string_view what, int error) {
    if (!s.failure.empty()) return;
    char description[64] = {};
    av_strerror(error, description, sizeof description);
    s.failure = std::string(what) + ": " + description;
}

} // namespace

namespace {

constexpr int kNoAudio = -1;

double ratio(AVRational r) { return double(r.num) / double(r.den); }

/// A decoder for `stream`'s codec, opened with no options.
AVCodecContext* openDecoder(const AVStream* stream) {
    const AVCodecID id = stream->codecpar->codec_id;
    const AVCodec* codec = avcodec_find_decoder(id);
    if (codec == nullptr) throw std::runtime_error(std::string("no decoder for ") + avcodec_get_name(id));
    AVCodecContext* context = avcodec_alloc_context3(codec);
    if (context == nullptr) throwAvError("open decoder", AVERROR(ENOMEM));
    int error = avcodec_parameters_to_context(context, stream->codecpar);
    if (error >= 0) error = avcodec_open2(context, codec, nullptr);
    if (error < 0) {
        avcodec_free_context(&context);
        throwAvError("open decoder", error);
    }
    return context;
}

void open(MovieDecoder::State& s, const std::filesystem::path& path, int audioTrackId) {
    s.packet = av_packet_alloc();
    s.frame = av_frame_alloc();
    if (s.packet == nullptr || s.frame == nullptr) throwAvError(path.string(), AVERROR(ENOMEM));
    int error = avformat_open_input(&s.format, path.c_str(), nullptr, nullptr);
    if (error < 0) throwAvError(path.string(), error);
    error = avformat_find_stream_info(s.format, nullptr);
    if (error < 0) throwAvError("stream info", error);
    s.videoStream = av_find_best_stream(s.format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (s.videoStream < 0) throw std::runtime_error(path.string() + ": no video stream");

    const AVStream* video = s.format->streams[s.videoStream];
    s.container = s.format->iformat->name;
    s.codec = avcodec_get_name(video->codecpar->codec_id);
    s.width = video->codecpar->width;
    s.height = video->codecpar->height;
    s.fps = video->avg_frame_rate.num != 0 ? ratio(video->avg_frame_rate) : ratio(video->r_frame_rate);
    s.duration = s.format->duration > 0 ? double(s.format->duration) / 1000000.0 : 0.0;

    for (unsigned i = 0; i < s.format->nb_streams; ++i) {
        AVStream* stream = s.format->streams[i];
        if (int(i) != s.videoStream) stream->discard = AVDISCARD_ALL;
        if (stream->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) continue;
        if (audioTrackId != kNoAudio && stream->id == audioTrackId) s.audioTrack = int32_t(s.tracks.size());
        s.tracks.push_back({int32_t(i), int32_t(stream->id), stream->codecpar->sample_rate,
                            stream->codecpar->ch_layout.nb_channels, avcodec_get_name(stream->codecpar->codec_id)});
    }
    if (audioTrackId >= 0 && s.audioTrack < 0 && !s.tracks.empty()) s.audioTrack = 0;

    s.video = openDecoder(video);
    if (s.audioTrack >= 0) {
        AVStream* audio = s.format->streams[s.tracks[size_t(s.audioTrack)].streamIndex];
        audio->discard = AVDISCARD_DEFAULT;
        s.audio = openDecoder(audio);
    }
}

/// Feeds the decoders one packet, or their flush packets at the end of the
/// file; false when they were flushed already.
bool feed(MovieDecoder::State& s, MovieDecoder& decoder, std::vector<float>& audio) {
    if (const int read = av_read_frame(s.format, s.packet); read < 0) {
        if (read != AVERROR_EOF) fail(s, "read", read);
        if (s.flushed) return false;
        s.flushed = true;
        avcodec_send_packet(s.video, nullptr);
        if (s.audio != nullptr) {
            avcodec_send_packet(s.audio, nullptr);
            decoder.drainAudio(audio);
        }
        return true;
    }
    if (s.packet->stream_index == s.videoStream) {
        if ((s.packet->flags & AV_PKT_FLAG_CORRUPT) != 0 && s.failure.empty())
            s.failure = "read: a corrupt video packet";
        if (const int sent = avcodec_send_packet(s.video, s.packet); sent < 0 && sent != AVERROR(EAGAIN))
            fail(s, "video decode", sent);
    } else if (s.audio != nullptr && s.packet->stream_index == s.tracks[size_t(s.audioTrack)].streamIndex) {
        avcodec_send_packet(s.audio, s.packet);
        av_packet_unref(s.packet);
        decoder.drainAudio(audio);
        return true;
    }
    av_packet_unref(s.packet);
    return true;
}

/// The frames the container says `video` holds: its frame count, else, for
/// a stream timed in frames (one tick of its time base per frame, as in a
/// Bink file), its duration; 0 when the container does not say.
int64_t expectedFrames(const AVStream& video) {
    if (video.nb_frames > 0) return video.nb_frames;
    const bool timedInFrames =
        video.avg_frame_rate.num > 0 && av_cmp_q(video.time_base, av_inv_q(video.avg_frame_rate)) == 0;
    return timedInFrames && video.duration > 0 ? video.duration : 0;
}

void convert(MovieDecoder::State& s, MovieDecoder::Frame& out) {
    const AVFrame* f = s.frame;
    s.scaler = sws_getCachedContext(s.scaler, f->width, f->height, AVPixelFormat(f->format), s.width, s.height,
                                    AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (s.scaler == nullptr) throw std::runtime_error("swscale: unsupported frame format");
    out.rgba.resize(size_t(s.width) * size_t(s.height) * 4);
    uint8_t* planes[4] = {out.rgba.data(), nullptr, nullptr, nullptr};
    const int strides[4] = {s.width * 4, 0, 0, 0};
    sws_scale(s.scaler, f->data, f->linesize, 0, f->height, planes, strides);
}

} // namespace

void throwAvError(std::string_view text, int error) {
    char description[64] = {};
    av_strerror(error, description, sizeof description);
    throw std::runtime_error(std::string(text) + ": " + description);
}

MovieDecoder::MovieDecoder(const std::filesystem::path& path, int audioTrackId) : state_(std::make_unique<State>()) {
    const LogScope log(*state_);
    open(*state_, path, audioTrackId); // on a throw the state's destructor frees what was made
}

MovieDecoder::~MovieDecoder() = default;
MovieDecoder::MovieDecoder(MovieDecoder&&) noexcept = default;
MovieDecoder& MovieDecoder::operator=(MovieDecoder&&) noexcept = default;

bool MovieDecoder::nextFrame(Frame& frame, std::vector<float>* audio) {
    State& s = *state_;
    const LogScope log(s);
    std::vector<float>& sink = audio != nullptr ? *audio : s.dropped;
    for (;;) {
        const int answer = avcodec_receive_frame(s.video, s.frame);
        if (answer == 0) break;
        if (answer != AVERROR(EAGAIN) && answer != AVERROR_EOF) fail(s, "video decode", answer);
        if (answer != AVERROR(EAGAIN) || !feed(s, *this, sink)) {
            s.dropped.clear();
            const int64_t expected = expectedFrames(*s.format->streams[s.videoStream]);
            if (answer == AVERROR_EOF && expected > s.frameCount && s.failure.empty())
                s.failure = "the file ends after " + std::to_string(s.frameCount) + " of " + std::to_string(expected) +
                            " frames";
            return false;
        }
    }
    s.dropped.clear();
    convert(s, frame);
    frame.index = s.frameCount++;
    const int64_t pts = s.frame->best_effort_timestamp;
    frame.seconds = pts != AV_NOPTS_VALUE ? double(pts) * ratio(s.format->streams[s.videoStream]->time_base)
                                          : double(frame.index) / s.fps;
    av_frame_unref(s.frame);
    return true;
}

void MovieDecoder::drainAudio(std::vector<float>& audio) {
    State& s = *state_;
    const LogScope log(s);
    if (s.audio == nullptr) return;
    while (avcodec_receive_frame(s.audio, s.frame) == 0) {
        const int channels = s.audio->ch_layout.nb_channels;
        if (s.resampler == nullptr) {
            AVChannelLayout layout{};
            av_channel_layout_default(&layout, channels);
            int error = swr_alloc_set_opts2(&s.resampler, &layout, AV_SAMPLE_FMT_FLT, s.audio->sample_rate, &layout,
                                            AVSampleFormat(s.frame->format), s.audio->sample_rate, 0, nullptr);
            if (error >= 0) error = swr_init(s.resampler);
            av_channel_layout_uninit(&layout);
            if (error < 0) {
                av_frame_unref(s.frame);
                throwAvError("swresample", error);
            }
        }
        const int room = swr_get_out_samples(s.resampler, s.frame->nb_samples);
        const size_t before = audio.size();
        audio.resize(before + size_t(channels) * size_t(room > 0 ? room : 0), 0.0f);
        uint8_t* out = reinterpret_cast<uint8_t*>(audio.data() + before);
        const int got = swr_convert(s.resampler, &out, room, const_cast<const uint8_t**>(s.frame->extended_data),
                                    s.frame->nb_samples);
        audio.resize(before + size_t(channels) * size_t(got > 0 ? got : 0));
        av_frame_unref(s.frame);
    }
}

void MovieDecoder::decodeAudioTrack(std::vector<float>& audio) {
    State& s = *state_;
    const LogScope log(s);
    if (s.audio == nullptr) return;
    s.format->streams[s.videoStream]->discard = AVDISCARD_ALL;
    const int track = s.tracks[size_t(s.audioTrack)].streamIndex;
    while (av_read_frame(s.format, s.packet) >= 0) {
        if (s.packet->stream_index == track) avcodec_send_packet(s.audio, s.packet);
        av_packet_unref(s.packet);
        drainAudio(audio);
    }
    avcodec_send_packet(s.audio, nullptr);
    drainAudio(audio);
    s.flushed = true;
}

int32_t MovieDecoder::width() const { return state_->width; }
int32_t MovieDecoder::height() const { return state_->height; }
double MovieDecoder::fps() const { return state_->fps; }
double MovieDecoder::duration() const { return state_->duration; }
int64_t MovieDecoder::frameCount() const { return state_->frameCount; }
const std::string& MovieDecoder::container() const { return state_->container; }
const std::string& MovieDecoder::codec() const { return state_->codec; }
const std::vector<MovieDecoder::AudioTrack>& MovieDecoder::tracks() const { return state_->tracks; }
int32_t MovieDecoder::audioTrack() const { return state_->audioTrack; }
const std::vector<std::string>& MovieDecoder::messages() const { return state_->messages; }
const std::string& MovieDecoder::failure() const { return state_->failure; }
const MovieDecoder::AudioTrack* MovieDecoder::selectedTrack() const {
    return state_->audioTrack >= 0 ? &state_->tracks[size_t(state_->audioTrack)] : nullptr;
}

} // namespace qz::app
