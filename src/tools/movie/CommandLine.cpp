#include "tools/movie/CommandLine.h"

#include "formats/text/Language.h"

#include <stdexcept>

namespace qz::tools::movie {

const char* const kMovieUsage =
    "usage: qz-movie <file.bik> [--frames N --screenshot out.ppm] [--lang en] [--track ID]\n"
    "                [--no-audio] [--no-subs] [--game DIR] [--stats]\n"
    "       qz-movie --info <file.bik|dir>   container/stream inventory\n"
    "--lang picks subtitles and the audio track (crd.exe: track id = language index, else first).\n"
    "Subtitles come from \\cr8\\local\\localization\\movies\\<name>.sch in the game's bigfiles\n"
    "(--game, else $QZ_GAME_DIR, else the movie's grandparent directory), drawn in the game font.\n"
    "Any key, mouse or gamepad button skips. Exit 77: no display.\n";

namespace {

struct Failure {
    ParseExit exit;
};

const std::string& valueOf(const std::vector<std::string>& args, size_t& i) {
    if (i + 1 >= args.size()) throw Failure{{1, args[i] + " needs a value"}};
    return args[++i];
}

int number(const std::string& text) {
    try {
        return std::stoi(text);
    } catch (const std::logic_error& e) { // invalid_argument, out_of_range
        throw Failure{{1, e.what()}};
    }
}

int language(const std::string& text) {
    const std::optional<int> index = formats::parseLanguage(text);
    if (!index) throw Failure{{1, "unknown language " + text}};
    return *index;
}

} // namespace

std::variant<MovieArgs, ParseExit> parseMovieArgs(const std::vector<std::string>& args) {
    MovieArgs out;
    bool havePath = false;
    try {
        for (size_t i = 0; i < args.size(); ++i) {
            const std::string& a = args[i];
            if (a == "-h" || a == "--help") return ParseExit{0, {}};
            if (a == "--frames") out.frames = number(valueOf(args, i));
            else if (a == "--screenshot") out.screenshot = valueOf(args, i);
            else if (a == "--lang") out.language = language(valueOf(args, i));
            else if (a == "--track") out.track = number(valueOf(args, i));
            else if (a == "--game") out.game = valueOf(args, i);
            else if (a == "--no-audio") out.noAudio = true;
            else if (a == "--no-subs") out.noSubs = true;
            else if (a == "--stats") out.stats = true;
            else if (a == "--info") out.info = true;
            else if (a.empty() || a[0] == '-' || havePath) return ParseExit{2, {}};
            else {
                out.movie = a;
                havePath = true;
            }
        }
    } catch (const Failure& f) {
        return f.exit;
    }
    if (!havePath) return ParseExit{2, {}};
    return out;
}

int audioTrackId(const MovieArgs& args) {
    if (args.noAudio) return -1;
    if (args.track != kTrackNotGiven) return args.track < 0 ? -1 : args.track;
    return args.language;
}

} // namespace qz::tools::movie
