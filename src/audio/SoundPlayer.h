#pragma once

#include "audio/Mul.h"
#include "audio/SoundCategories.h"
#include "audio/SoundNode.h"
#include "audio/VoiceParams.h"

#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace qz::audio {

struct Mixer;

/// Plays sound definitions (trees of SoundNode) as mixer voices under 32-bit
/// handles. Game time only: the clock advances with `update`, so playback is
/// reproducible. Every random choice draws from `random` (mt19937 seeded
/// 1293) by the recipes of `unitRandom` and `randomIndex`. Game thread only;
/// the mixer is reached through its operations and, for voice fields, under
/// its mutex, one short critical section per voice.
class SoundPlayer {
public:
    using Category = SoundCategory;

    /// A node that shapes the voices below it, and when it was entered.
    struct Modifier {
        const SoundNode* node = nullptr; ///< an Assignment, Effect, Envelope or Reaction node
        double start = 0;                ///< the clock when the node was entered
    };
    struct VoiceEntry {
        int voice = 0;        ///< mixer voice id
        float baseVolume = 1; ///< the volume handed down to the voice
        std::vector<Modifier> modifiers;
    };
    struct Scheduled {
        double time = 0;                 ///< when to start
        const SoundNode* node = nullptr;
        float volume = 1;
        int64_t index = -1;              ///< -1 = the node itself; k = child k of the Sequence `node`
        std::vector<Modifier> modifiers;
    };
    struct Instance {
        glm::vec3 position{0.0f};
        bool positional = false;
        uint16_t flags = 0;                 ///< the switch value of Switch16 nodes
        std::array<float, 17> parameters{}; ///< inputs of reactions
        std::vector<VoiceEntry> voices;
        std::vector<Scheduled> scheduled;   ///< in the order they were scheduled
        double stopTime = -1;               ///< -1 while playing; the clock at the first stop
        float basePitch = 0;                ///< semitones added to every voice's pitch
    };
    struct Placement {
        glm::vec3 position{0.0f};
        bool positional = false;
    };
    struct Started {
        uint32_t handle = 0; ///< 0 = nothing plays
        double endTime = 0;  ///< seconds of player clock
    };

    /// Nodes one `play` or `update` call may walk; past it nothing more plays
    /// in that call (References to their own definition inside Layers would
    /// otherwise fan out to 1024^33 nodes).
    static constexpr int64_t kNodeBudget = 1 << 14;
    /// Source frames an Oscillator may generate: 10 minutes at 48000 Hz.
    static constexpr double kMaxOscillatorFrames = 48000.0 * 600;

    explicit SoundPlayer(Mixer* mixer = nullptr);

    /// How one start departs from its definition.
    struct Variation {
        float volume = 1;    ///< the root's volume
        float semitones = 0; ///< added to the pitch of every voice of the instance
        double delay = 0;    ///< seconds; above 0 the root is scheduled that much later
    };

    /// Plays `root` as a new instance. The handle is 0 when nothing started
    /// and the definition lasts no time.
    Started play(const SoundNode* root, Placement placement, uint16_t flags);
    /// The same with a volume, a pitch offset and a start delay.
    Started play(const SoundNode* root, Placement placement, uint16_t flags, Variation variation);
    /// fadeOut with 0.2 s.
    void stop(uint32_t handle);
    /// First call: drops the scheduled starts and fades the voices without a
    /// sustaining volume envelope over `seconds`; the others go into their
    /// release. A later call fades every voice and erases the instance.
    void fadeOut(uint32_t handle, float seconds);
    /// Moves a positional instance and its unfinished voices.
    void moveTo(uint32_t handle, glm::vec3 position);
    bool isActive(uint32_t handle) const { return instances.contains(handle); }
    /// Erases the instance; its voices play on, unmanaged.
    void forget(uint32_t handle) { instances.erase(handle); }

    /// Advances the clock by `dt` seconds (1/60 for the game, 480/48000 for
    /// offline rendering), starts what is due, updates and ends voices, and
    /// forgets instances with nothing left to play.
    void update(double dt);
    /// The per-voice step of `update`: true when the entry's voice has ended
    /// or its envelope ran out (the voice then fades over 0.02 s).
    bool voiceEnded(Instance& instance, VoiceEntry& entry);

    /// Walks one node: starts its voices, schedules later starts and returns
    /// its duration in seconds.
    double playNode(Instance& instance, const SoundNode* node, const std::vector<Modifier>& modifiers, int depth,
                    float volume, double start);
    /// Evaluates the entry's envelopes and reactions and writes the voice's
    /// volume and pitch; false when an envelope has come to its end.
    bool applyModifiers(Instance& instance, VoiceEntry& entry);

    /// A unit value in [0, 1) from one draw.
    float unitRandom();
    /// An index in [0, k] (multiply and shift, redrawing below the threshold).
    uint32_t randomIndex(uint32_t k);

    std::vector<std::pair<std::string, std::string>> captions; ///< stream name, caption text
    int32_t language = 0;                  ///< the language of the caption texts
    std::vector<std::string> playedWaves;  ///< decimal ids of the waves started
    Mixer* mixer = nullptr;
    std::function<const SoundNode*(uint32_t id)> findSound;
    std::function<std::shared_ptr<const Mul>(const std::string& name)> loadStream;
    std::map<uint32_t, Instance> instances;
    std::map<uint32_t, double> endTimes;
    uint32_t nextHandle = 1;
    double clock = 0;
    std::vector<Category> categories;      ///< at most 1024
    std::mt19937 random{1293};

private:
    VoiceParams request(const Instance& instance, const std::vector<Modifier>& modifiers, float volume) const;
    void registerVoice(Instance& instance, int voice, float baseVolume, const std::vector<Modifier>& modifiers);
    double playWave(Instance& instance, const SoundNode& node, const std::vector<Modifier>& modifiers, float volume);
    double playStream(Instance& instance, const SoundNode& node, const std::vector<Modifier>& modifiers, float volume);
    double playAssignment(Instance& instance, const SoundNode& node, const std::vector<Modifier>& modifiers,
                          int depth, float volume, double start);
    double playChoice(Instance& instance, const SoundNode& node, const std::vector<Modifier>& modifiers, int depth,
                      float volume, double start);
    double playSwitch(Instance& instance, const SoundNode& node, const std::vector<Modifier>& modifiers, int depth,
                      float volume, double start);
    double playLayers(Instance& instance, const SoundNode& node, const std::vector<Modifier>& modifiers, int depth,
                      float volume, double start);
    double playOscillator(Instance& instance, const SoundNode& node, const std::vector<Modifier>& modifiers,
                          float volume);
    void runScheduled(uint32_t handle, Instance& instance);

    int64_t budget_ = kNodeBudget; ///< nodes the current play or update may still walk
};

} // namespace qz::audio
