#pragma once

// The game's sound handed between the main menu, movies and play: the title
// music, the reset of all music and game sound when a game starts, loads
// or respawns, and the world's saved music requests played again.

#include <cstdint>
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
};

/// The title voice and the hand-over steps. Main thread only.
class AudioHandOver {
public:
    explicit AudioHandOver(AudioOwners owners = {}) : owners_(owners) {}
    /// The owners as they stand now (they come and go with the display).
    void setOwners(AudioOwners owners) { owners_ = owners; }

    /// On: starts the title theme unless it plays ("music title (reason)");
    /// a missing or malformed stream logs "title music: ..." and the menu
    /// goes on. Off: fades the title theme out over 1.05 s when it plays.
    /// Nothing without audio.
    void setTitleMusic(bool on, const std::string& reason);
    /// Clears the world's saved audio requests; with audio also stops every
    /// music slot, resets game sound, silences the world's voices and logs
    /// the voices left.
    void resetAudio(const std::string& reason);
    /// Requests the world's saved music slots again and re-applies its
    /// saved reverb.
    void resumeSavedMusic(const std::string& reason);

    int titleVoice() const { return titleVoice_; }

private:
    bool playing(int voice) const;
    unsigned long long tick() const;

    AudioOwners owners_;
    int titleVoice_ = 0;
};

} // namespace qz::app
