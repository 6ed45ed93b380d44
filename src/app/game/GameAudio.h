#pragma once

// The sound of a run: the mixer with its device, the music slots, game
// sound and the "--music-wav" capture. Started by the display start-up
// (DisplayStart.cpp) on the platform session, which outlives it.

#include "app/Music.h"
#include "app/game/AudioHandOver.h"
#include "app/sound/EffectSounds.h"
#include "app/sound/GameSound.h"
#include "audio/Mixer.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace qz::app {

/// The mixer, the music slots, game sound, the music capture and the
/// hand-over between menus, movies and play.
struct GameAudio {
    std::unique_ptr<audio::Mixer> mixer; ///< made at the display start, with or without audio
    bool active = false;          ///< the mixer runs: on the audio device or for "--music-wav"
    uint64_t musicTick = 0;       ///< the tick the music log's lines carry
    std::unique_ptr<Music> music; ///< the music slots; only while `active`
    std::unique_ptr<GameSound> gameSound; ///< world events turned into sounds; only while it runs
    std::unique_ptr<EffectSounds> effectSounds; ///< the effect runtime's sounds; with game sound
    std::vector<float> capture;   ///< "--music-wav": interleaved stereo, 800 frames a tick
    /// The title voice and the menu movie's sound voice, handed between the
    /// menus, movies and play.
    AudioHandOver handOver;
};

} // namespace qz::app
