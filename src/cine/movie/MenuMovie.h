#pragma once

// The main menu's background movie: Movies/medsea_loop.bik looping behind
// the menu, its video decoded as the menu is drawn and its whole sound track
// decoded once into a looping sound for the mixer.

#include "audio/Pcm.h"
#include "cine/movie/MovieDecoder.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qz::app {

/// The longest sound track the menu movie keeps, seconds: a movie that
/// declares more is cut here (with one warning), so that a damaged length
/// field cannot ask for gigabytes of silence.
inline constexpr double kMenuSoundSeconds = 600.0;

/// The menu movie. "Running" means that main's optional holds one.
struct MenuMovie {
    std::filesystem::path path;            ///< game directory / "Movies" / "medsea_loop.bik"
    std::unique_ptr<MovieDecoder> decoder; ///< video only
    std::shared_ptr<const audio::Pcm> sound; ///< the decoded sound track, looping; null without one
    MovieDecoder::Frame frame;             ///< the picture on screen
    std::vector<float> audioScratch;       ///< handed to the video-only decoder; stays empty
    uint64_t startTicks = 0;               ///< platform ticks (ns) of the loop's time 0
    int64_t framesDecoded = 0;             ///< since the movie started; grows across rewinds
    double lastTime = 0.0;                 ///< the loop time of the previous advance, seconds
    bool haveFrame = false;                ///< `frame` holds a picture
    bool ended = false;                    ///< the decoder delivered its last frame

    /// Starts the video over on a new decoder (opened first: when that
    /// throws, nothing changes). Keeps `startTicks` and `framesDecoded`.
    void rewind();
    /// The step of a drawn menu frame at platform time `nowTicks` (ns):
    /// rewinds when the loop time wrapped, then decodes (and drops) frames
    /// until the picture for the loop time is on screen.
    void advance(uint64_t nowTicks);
};

/// The sound track of `path` (its audio track 0, else the first), decoded
/// whole into a looping 16-bit sound as long as the container says (padded
/// with silence, cut past it, and cut at `maxSeconds` with a warning to
/// `warn`); null when the movie has no audio track with channels. Throws
/// what MovieDecoder throws.
std::shared_ptr<const audio::Pcm> decodeMenuSound(const std::filesystem::path& path,
                                                  const std::function<void(const std::string&)>& warn,
                                                  double maxSeconds = kMenuSoundSeconds);

/// Starts the menu movie into `movie` unless it runs or `noMovies`: the
/// video-only decoder and the sound track of gameDir/Movies/medsea_loop.bik,
/// time 0 at `nowTicks`. A failure logs "qz-game: main menu movie: TEXT"
/// and leaves it off.
void startMenuMovie(std::optional<MenuMovie>& movie, const std::filesystem::path& gameDir, bool noMovies,
                    uint64_t nowTicks);

} // namespace qz::app
