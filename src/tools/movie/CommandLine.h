#pragma once

// qz-movie's command line.

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

namespace qz::tools::movie {

/// Track id meaning "no --track given".
inline constexpr int kTrackNotGiven = -2;

/// The parsed command line.
struct MovieArgs {
    std::filesystem::path movie;      ///< the one positional argument
    int frames = -1;                  ///< `--frames`; 0 or less = no limit
    std::filesystem::path screenshot; ///< `--screenshot`
    int language = 0;                 ///< `--lang`, 0..12
    int track = kTrackNotGiven;       ///< `--track`; other negative values = no audio
    bool noAudio = false;             ///< `--no-audio`
    bool noSubs = false;              ///< `--no-subs`
    std::filesystem::path game;       ///< `--game`
    bool stats = false;               ///< `--stats`
    bool info = false;                ///< `--info`
};

/// How the parse ended when it did not give arguments to run with.
struct ParseExit {
    int code = 0;        ///< 0 help, 1 bad option value, 2 usage
    std::string message; ///< for code 1: the failure ("--frames needs a value", "stoi", "unknown language x")
};

/// Reads the arguments (after the program name) left to right: `-h` or
/// `--help` ends with code 0 wherever it stands, an option without its
/// value or with a bad value with code 1, an empty argument, an unknown
/// "-" argument, a second positional argument or none at all with code 2.
std::variant<MovieArgs, ParseExit> parseMovieArgs(const std::vector<std::string>& args);

/// The audio track id handed to the decoder: -1 (none) with `--no-audio`,
/// else the `--track` value when given (-1 for any negative one), else the
/// language index.
int audioTrackId(const MovieArgs& args);

/// The usage text, seven lines each ended by a line feed.
extern const char* const kMovieUsage;

} // namespace qz::tools::movie
