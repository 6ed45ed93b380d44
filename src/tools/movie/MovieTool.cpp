#include "tools/movie/MovieTool.h"

#include "base/QuitSignals.h"
#include "cine/movie/MovieDecoder.h"
#include "cine/movie/MoviePlayer.h"
#include "formats/text/Language.h"
#include "sdl/SdlVideo.h"
#include "tools/format/PrintfText.h"
#include "tools/movie/CommandLine.h"
#include "tools/movie/Inventory.h"
#include "ui/UiResources.h"
#include "vrx/BigfileSet.h"

#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>

namespace qz::tools::movie {
namespace {

constexpr const char* kSubtitleDir = "\\cr8\\local\\localization\\movies\\";

std::filesystem::path gameDirectory(const MovieArgs& args) {
    if (!args.game.empty()) return args.game;
    if (const char* env = std::getenv("QZ_GAME_DIR")) return env;
    return std::filesystem::absolute(args.movie).parent_path().parent_path();
}

/// The game font and the subtitle cues, read from the movie's game directory.
struct GameText {
    std::optional<app::UiResources> ui;
    std::vector<app::SubtitleCue> cues;
};

GameText readGameText(const MovieArgs& args, std::ostream& err) {
    GameText text;
    const std::filesystem::path dir = gameDirectory(args);
    if (std::filesystem::exists(dir / "bigfile.000")) {
        const vrx::BigfileSet archives(dir, 1);
        std::string why;
        text.ui = app::loadUiResources(archives, &why);
        if (!text.ui) err << "qz-movie: no game font (" << why << "): SDL's debug font\n";
        const std::string name = kSubtitleDir + args.movie.stem().string() + ".sch";
        if (std::optional<std::vector<uint8_t>> sch = archives.read(name))
            text.cues = app::parseMovieSubtitles(*sch, args.language);
    }
    err << printfText("subtitles: %zu cue(s) for %s\n", text.cues.size(),
                             std::string(formats::languageName(unsigned(args.language))).c_str());
    return text;
}

std::string statsLine(const app::MoviePlayStats& s) {
    return printfText("frames %d (dropped %d), t %.3f s, %s, skipped %d, drift ms: mean|.| %.2f max|.| %.2f "
                             "first-second %.2f last-second %.2f\n",
                             s.framesShown, s.framesDropped, s.lastFrameSeconds, s.withAudio ? "audio clock" : "wall clock",
                             s.skipped ? 1 : 0, s.meanAbsDriftMs, s.maxAbsDriftMs, s.firstSecondDriftMs,
                             s.lastSecondDriftMs);
}

/// Owns the window and the platform's subsystems for one playback.
struct Session {
    const QuitSignals quitSignals; ///< SIGINT and SIGTERM end the playback as closing the window does
    SDL_Window* window = nullptr;
    ~Session() {
        app::sdl::destroyWindow(window);
        app::sdl::quitAll();
    }
};

int play(const MovieArgs& args, std::ostream& out, std::ostream& err) {
    GameText text;
    if (!args.noSubs) text = readGameText(args, err);
    Session session;
    if (std::optional<std::string> why = app::sdl::initVideoAndGamepads()) {
        err << "qz-movie: no display: " << *why << "\n";
        return 77;
    }
    if (!args.noAudio)
        if (std::optional<std::string> why = app::sdl::initAudio())
            err << "qz-movie: no audio (" << *why << "); using the wall clock\n";
    int width = 0, height = 0;
    {
        const app::MovieDecoder probe(args.movie, -1);
        width = probe.width();
        height = probe.height();
    }
    session.window = app::sdl::createWindow("qz-movie - " + args.movie.filename().string(), width, height, {true, false});
    if (session.window == nullptr) {
        err << "qz-movie: no window: " << app::sdl::lastError() << "\n";
        return 77;
    }
    app::MoviePlayOptions options;
    options.audioTrackId = audioTrackId(args);
    options.stopAfterFrames = args.frames;
    options.screenshot = args.screenshot;
    options.cues = std::move(text.cues);
    options.ui = text.ui ? &*text.ui : nullptr;
    options.skipOnInput = true;
    const app::MoviePlayStats stats = app::playMovieFile(session.window, args.movie, options);
    if (args.frames > 0 || args.stats) out << statsLine(stats);
    for (const std::string& message : stats.decoderMessages) err << "qz-movie: ffmpeg: " << message << "\n";
    if (!stats.decodeFailure.empty()) {
        err << "qz-movie: " << args.movie.string() << ": not decoded to its end: " << stats.decodeFailure << "\n";
        return 1;
    }
    // The screenshot is taken on the frame limit's frame: a movie that ended
    // (or was skipped) with fewer frames shown wrote none.
    if (!args.screenshot.empty() && args.frames > 0 && stats.framesShown < args.frames) {
        err << printfText("qz-movie: screenshot: not written, the playback ended after %d shown frame(s), "
                          "before frame %d\n",
                          stats.framesShown, args.frames);
        return 1;
    }
    return 0;
}

} // namespace

int runMovieTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const std::variant<MovieArgs, ParseExit> parsed = parseMovieArgs(args);
    if (const ParseExit* exit = std::get_if<ParseExit>(&parsed)) {
        if (exit->code == 1) err << "qz-movie: " << exit->message << "\n";
        else err << kMovieUsage;
        return exit->code;
    }
    const MovieArgs& a = std::get<MovieArgs>(parsed);
    try {
        if (a.info) {
            printInventory(a.movie, out);
            return 0;
        }
        return play(a, out, err);
    } catch (const std::exception& e) {
        out.flush();
        err << "qz-movie: " << e.what() << "\n";
        return 1;
    }
}

} // namespace qz::tools::movie
