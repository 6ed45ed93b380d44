#pragma once

// The game's full-screen movies: a movie of the install's Movies directory
// with its subtitles, in a window of its own.

#include <string_view>

namespace qz::vrx {
class BigfileSet;
}

namespace qz::app {

struct Options;
struct UiResources;

/// What the game hands its movies.
struct MovieContext {
    const Options* options = nullptr;         ///< game directory, window size, full screen, --intro-frames
    const UiResources* ui = nullptr;          ///< the game font; null when it is not loaded
    const vrx::BigfileSet* archives = nullptr; ///< where the subtitle files are
    int language = 0;                         ///< the game's language number
};

/// True when `name` may be joined to the Movies directory: it holds no "/",
/// no "\" and no "..".
bool isMovieFileName(std::string_view name);

/// Plays the movie `name` ("intro.bik") of the game directory's Movies
/// folder to its end, the --intro-frames limit or the user's skip, in a
/// window titled "Quillmoor" of the option's size (full screen when asked),
/// with the subtitles of "\cr8\local\localization\movies\<stem>.sch" for the
/// language and the audio track whose id is the language number. Logs
/// "qz-game: movie <name> <n> frames" (and " (skipped)") when it played,
/// "qz-game: movie <name>: <why>" when it failed (a name that is not a
/// plain file name is refused so, before anything is opened) and "qz-game:
/// no audio (<why>); <name> plays silent" when the audio subsystem does not
/// start. Never throws; the audio subsystem stays initialised.
void playMovie(const MovieContext& context, const char* name);

} // namespace qz::app
