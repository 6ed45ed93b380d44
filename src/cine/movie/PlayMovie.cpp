#include "cine/movie/PlayMovie.h"

#include "cine/MovieSubtitles.h"
#include "cine/movie/MoviePlayer.h"
#include "sdl/SdlVideo.h"
#include "settings/Options.h"
#include "vrx/BigfileSet.h"

#include <cstdio>
#include <exception>
#include <filesystem>

namespace qz::app {
namespace {

constexpr const char* kSubtitleDir = "\\cr8\\local\\localization\\movies\\";

void logFailure(const char* name, const char* why) { std::fprintf(stderr, "qz-game: movie %s: %s\n", name, why); }

} // namespace

bool isMovieFileName(std::string_view name) {
    return name.find('/') == std::string_view::npos && name.find('\\') == std::string_view::npos &&
           name.find("..") == std::string_view::npos;
}

void playMovie(const MovieContext& context, const char* name) {
    if (!isMovieFileName(name)) {
        logFailure(name, "not a file name of the Movies directory");
        return;
    }
    if (std::optional<std::string> why = sdl::initAudio())
        std::fprintf(stderr, "qz-game: no audio (%s); %s plays silent\n", why->c_str(), name);
    const Options& options = *context.options;
    SDL_Window* window = sdl::createWindow("Quillmoor", options.width, options.height, {false, options.fullscreen});
    if (window == nullptr) {
        logFailure(name, ("SDL_CreateWindow: " + sdl::lastError()).c_str());
        return;
    }
    try {
        MoviePlayOptions play;
        play.stopAfterFrames = options.introFrames;
        play.skipOnInput = true;
        play.ui = context.ui;
        const std::string stem = std::filesystem::path(name).stem().string();
        if (std::optional<std::vector<uint8_t>> sch = context.archives->read(kSubtitleDir + stem + ".sch"))
            play.cues = parseMovieSubtitles(*sch, context.language);
        play.audioTrackId = context.language;
        const MoviePlayStats stats = playMovieFile(window, options.gameDir / "Movies" / name, play);
        for (const std::string& message : stats.decoderMessages)
            std::fprintf(stderr, "qz-game: movie %s: ffmpeg: %s\n", name, message.c_str());
        if (!stats.decodeFailure.empty())
            logFailure(name, ("not decoded to its end: " + stats.decodeFailure).c_str());
        std::fprintf(stderr, "qz-game: movie %s %d frames%s\n", name, stats.framesShown, stats.skipped ? " (skipped)" : "");
    } catch (const std::exception& e) {
        logFailure(name, e.what());
    }
    sdl::destroyWindow(window);
}

} // namespace qz::app
