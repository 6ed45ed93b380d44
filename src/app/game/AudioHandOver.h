#pragma once

// The game's sound handed between the main menu, movies and play: the title
// music, the reset of all music and game sound when a game starts, loads
// or respawns, and the world's saved music requests played again.

#include "cine/movie/MenuMovie.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace qz::audio {
struct Mixer;
}
namespace qz::vrx {
class BigfileSet;
}
namespace qz::game {
class World;
}

namespace qz::app {

class GameSound;
class Music;

/// The title theme's stream.
inline constexpr const char* kTitleTheme = "pc-w\\audio\\streams\\music\\cairnrunner_deepmarch_main_theme.mul";

/// The sound's owners the hand-over reaches; null members are absent (no
/// mixer without audio, no music manager, no game sound).
struct AudioOwners {
    audio::Mixer* mixer = nullptr;
    Music* music = nullptr;
    GameSound* gameSound = nullptr;
    game::World* world = nullptr;
    const vrx::BigfileSet* archives = nullptr;
    uint64_t* musicTick = nullptr; ///< the music log's tick, stamped by reset and resume
    bool audio = false;            ///< false under "--no-audio"
    std::optional<MenuMovie>* menuMovie = nullptr; ///< main's menu movie; null: none ever
    bool* worldSoundHeld = nullptr; ///< main's flag of the mixer's world-sound hold
    /// Plays a full-screen movie by file name ("explode.bik").
    std::function<void(const std::string& file)> playMovie;
    /// Whether the main menu is at the bottom of the menu screen stack.
    std::function<bool()> atMainMenu;
    /// The platform clock (ns) the menu movie's time counts on.
    std::function<uint64_t()> now;
};

/// The title voice and the hand-over steps. Main thread only.
class AudioHandOver {
public:
    explicit AudioHandOver(AudioOwners owners = {}) : owners_(owners) {}
    /// The owners as they stand now (they come and go with the display).
    void setOwners(AudioOwners owners) { owners_ = owners; }

    /// On: starts the title theme unless it plays ("music title (reason)");
    /// a missing or malformed stream logs "title music: ..." and the menu
    /// goes on; then starts the menu movie's sound loop unless it plays,
    /// with the movie's picture rewound to start with it. Off: fades the
    /// title theme out over 1.05 s when it plays and stops the menu movie's
    /// sound at once. Nothing without audio.
    void setTitleMusic(bool on, const std::string& reason);
    /// Plays a full-screen movie from the menus: the title music off, the
    /// world's sounds held (with audio), the movie, the OpenGL context made
    /// current again, and the title music on again when the main menu is
    /// still at the bottom of the menus.
    void playMovieFromMenu(const std::string& file);
    /// Clears the world's saved audio requests; with audio also stops every
    /// music slot, resets game sound, silences the world's voices and logs
    /// the voices left.
    void resetAudio(const std::string& reason);
    /// Requests the world's saved music slots again and re-applies its
    /// saved reverb.
    void resumeSavedMusic(const std::string& reason);

    int titleVoice() const { return titleVoice_; }
    int menuSoundVoice() const { return menuSoundVoice_; }

private:
    bool playing(int voice) const;
    unsigned long long tick() const;
    void startMenuSound();

    AudioOwners owners_;
    int titleVoice_ = 0;
    int menuSoundVoice_ = 0;
};

} // namespace qz::app
