#pragma once

#include "audio/MusFile.h"
#include "audio/MusSequencer.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qz::vrx {
class BigfileSet;
}
namespace qz::audio {
struct Mixer;
}

namespace qz::app {

/// The game's music: 8 slots, each holding at most one loaded piece (a
/// multi-channel sound played as one music voice, whose channel pairs are
/// stems) and its script, run by a per-slot sequencer against the game's 256
/// music variables. Requests fade pieces in and out in units of 1/30 s and
/// queue a new piece behind a fading one. Every event is reported as one line
/// through `log` (the game prints it with the world's tick). Game thread only.
class Music {
public:
    static constexpr int kSlots = 8;

    using Loader = std::function<std::optional<audio::LoadedMusic>(const std::string& name)>;
    using Log = std::function<void(const std::string& message)>;

    struct Slot {
        std::string name;        ///< the music loaded (or being loaded); empty when none
        std::string pendingName; ///< a queued request, started once the slot is free
        bool pendingPlay = false;
        int32_t fadeIn = 0;      ///< 1/30 s; the queued request's and the current start's fade-in
        bool playing = false;    ///< playback has been asked for and started
        bool fadingOut = false;  ///< a fade-out is running
        bool staysLoaded = false; ///< when the fade-out ends the piece stays loaded
        bool loaded = false;
        std::shared_ptr<const audio::Pcm> pcm;
        std::shared_ptr<const audio::MusFile> mus; ///< may be null
        std::unique_ptr<audio::MusSequencer> sequencer; ///< null without a script
        bool voiceActive = false;
        int32_t voice = 0;       ///< the slot's mixer voice
        float gain = 0;          ///< 0-1, given to the voice every tick
        float fadeTime = 0;      ///< seconds left
        float fadeTarget = 0;
        bool fadeIsOut = false;
        bool fadedOut = false;
        int32_t section = -2;    ///< the sequencer section last reported; -2 = none
    };

    Music() = default;
    ~Music();
    Music(const Music&) = delete;
    Music& operator=(const Music&) = delete;

    /// Installs the mixer, the music loader over `archives` (its diagnostic
    /// lines go to the standard error stream) and the log callable.
    void attach(audio::Mixer& mixer, const vrx::BigfileSet& archives, Log logLine);

    /// A music request: `name` empty means stop; fades in 1/30 s. Slots
    /// outside 0-7 are ignored. Names compare without regard to case.
    void request(int slot, std::string_view name, int fadeOut, int fadeIn, bool play);
    /// Once per game tick with the 256 music variables (the scripts may change them).
    void tick(uint8_t* vars);
    /// Stops the slot's voice at once and empties it; its queued request survives.
    void clearSlot(int slot);
    /// (Re)starts the slot's loaded piece as a music voice.
    void startSlot(int slot, int fadeIn);

    audio::Mixer* mixer = nullptr;
    Loader load;
    Log log;
    std::array<Slot, kSlots> slots;
    float mastersTimer = 0; ///< paces the periodic fade report

private:
    void say(const char* format, ...) const;
    void beginFadeOut(Slot& s, int fadeOut);
    void requestOther(int index, std::string_view name, int fadeOut, int fadeIn, bool play);
    void requestSame(int index, int fadeIn, bool play);
    void requestStop(int index, int fadeOut);
    void loadInto(int index, bool play);
    void endOfFade(int index);
    bool stepFade(Slot& s);
    void driveVoice(int index, uint8_t* vars);
    void reportMasters(bool fading);
};

} // namespace qz::app
