#include "cine/movie/MoviePlayer.h"

#include "cine/movie/MovieDecoder.h"
#include "cine/movie/MovieLoop.h"
#include "cine/movie/SubtitleGeometry.h"
#include "render/DebugText.h"
#include "render/PpmFile.h"
#include "sdl/SdlGamepads.h"
#include "sdl/SdlQueuedAudio.h"
#include "sdl/SdlRenderer2d.h"
#include "sdl/SdlVideo.h"
#include "ui/UiResources.h"

#include <memory>
#include <optional>
#include <stdexcept>

namespace qz::app {
namespace {

class DecoderSource final : public MovieFrameSource {
public:
    explicit DecoderSource(MovieDecoder& decoder) : decoder_(decoder) {}
    bool nextFrame(MovieDecoder::Frame& frame, std::vector<float>* audio) override {
        return decoder_.nextFrame(frame, audio);
    }

private:
    MovieDecoder& decoder_;
};

/// The renderer, textures and audio device of one playback.
class SdlOutput final : public MovieOutput {
public:
    SdlOutput(SDL_Window* window, const MovieDecoder& decoder, const MoviePlayOptions& options)
        : renderer_(window), width_(decoder.width()), height_(decoder.height()), options_(options) {
        renderer_.setVsync(true);
        renderer_.setLogicalSize(width_, height_);
        video_ = renderer_.createTexture(width_, height_, true);
        if (options.ui != nullptr) makeFontTexture(*options.ui);
        if (font_ == 0) makeDebugFontTexture();
        const MovieDecoder::AudioTrack* track = decoder.selectedTrack();
        if (track != nullptr && sdl::audioInitialised()) audio_ = sdl::QueuedAudio::open(track->channels, track->sampleRate);
        if (audio_) format_ = MovieAudioFormat{track->channels, track->sampleRate};
        // The platform reports the buttons of opened gamepads only; the
        // movie may play before (or without) anyone opening them.
        if (options.skipOnInput) pads_.emplace();
    }

    const std::optional<MovieAudioFormat>& audioFormat() const { return format_; }

    uint64_t nowNs() override { return sdl::tickNs(); }
    MovieInput pollInput() override {
        const sdl::MovieEvents e = sdl::pollMovieEvents();
        return {e.closeRequested, e.inputPressed};
    }
    MovieAudioPosition audioPosition() override {
        const sdl::QueuedAudio::Position at = audio_->position();
        return {at.queuedBytes, at.unplayedSeconds};
    }
    void queueAudio(std::span<const float> samples) override { audio_->queue(samples); }
    void resumeAudio() override { audio_->resume(); }
    void uploadFrame(const MovieDecoder::Frame& frame) override {
        renderer_.updateTexture(video_, frame.rgba.data(), width_ * 4);
    }
    void draw(std::string_view older, std::string_view newer) override {
        renderer_.clear(0, 0, 0);
        renderer_.drawTexture(video_);
        if (options_.ui != nullptr && gameFont_) {
            renderer_.drawGeometry(font_, fontSubtitleVertices(*options_.ui, width_, height_, older, newer));
        } else {
            renderer_.drawGeometry(font_, debugSubtitleVertices(width_, height_, older, newer));
        }
    }
    void screenshot() override {
        int w = 0, h = 0;
        const std::vector<uint8_t> rgb = renderer_.readPixelsRgb(w, h);
        if (!render::writePpm(options_.screenshot, w, h, rgb))
            throw std::runtime_error("screenshot: cannot write " + options_.screenshot.string());
    }
    void present() override { renderer_.present(); }

private:
    void makeFontTexture(const UiResources& ui) {
        try {
            font_ = renderer_.createTexture(ui.atlas.width, ui.atlas.height, false);
        } catch (const std::runtime_error&) {
            return; // the subtitles fall back to the debug font
        }
        renderer_.updateTexture(font_, ui.atlas.pixels.data(), ui.atlas.width * 4);
        renderer_.setBlended(font_);
        gameFont_ = true;
    }

    void makeDebugFontTexture() {
        font_ = renderer_.createTexture(render::kDebugFontWidth, render::kDebugFontHeight, false);
        const std::vector<uint8_t> rgba = debugFontRgba();
        renderer_.updateTexture(font_, rgba.data(), render::kDebugFontWidth * 4);
        renderer_.setBlended(font_);
    }

    sdl::Renderer2d renderer_;
    int width_ = 0, height_ = 0;
    const MoviePlayOptions& options_;
    sdl::TextureId video_ = 0;
    sdl::TextureId font_ = 0; ///< the UI atlas when gameFont_, else the debug font
    bool gameFont_ = false;
    std::unique_ptr<sdl::QueuedAudio> audio_;
    std::optional<MovieAudioFormat> format_;
    std::optional<sdl::OpenGamepads> pads_; ///< open while the movie plays, so their presses skip it
};

} // namespace

MoviePlayStats playMovieFile(SDL_Window* window, const std::filesystem::path& path, const MoviePlayOptions& options) {
    MovieDecoder decoder(path, options.audioTrackId);
    SdlOutput output(window, decoder, options);
    DecoderSource source(decoder);
    MovieLoopSetup setup;
    setup.fps = decoder.fps();
    setup.audio = output.audioFormat();
    setup.stopAfterFrames = options.stopAfterFrames;
    setup.screenshot = !options.screenshot.empty();
    setup.skipOnInput = options.skipOnInput;
    setup.cues = options.cues;
    MoviePlayStats stats = runMovieLoop(source, output, setup);
    stats.decoderMessages = decoder.messages();
    stats.decodeFailure = decoder.failure();
    return stats;
}

} // namespace qz::app
