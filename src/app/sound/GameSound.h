#pragma once

// Game sound: turns the state of the running world into sounds. It owns the
// table of sound definitions, the sound player that runs them as mixer
// voices, the caches of streams and object sounds, the per-unit sound data
// with its sfx markers, and the little state it keeps from tick to tick.
// Game thread only; the mixer is reached through its operations or under
// its mutex.

#include "app/sound/SfxMarkers.h"
#include "audio/Mixer.h"
#include "audio/Mul.h"
#include "audio/SoundNode.h"
#include "audio/SoundPlayer.h"
#include "audio/SoundTable.h"
#include "fx/ObjectFx.h"
#include "vrx/BigfileSet.h"
#include "vrx/Drm.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

namespace qz::game {
class World;
} // namespace qz::game

namespace qz::app {

/// The section file `name` of the archives, parsed; null when the archives
/// do not hold it. Parse errors are thrown.
std::shared_ptr<const vrx::Drm> readDrmIfPresent(const vrx::BigfileSet& bigfiles, std::string_view name);

/// Fixed sound definition ids.
inline constexpr uint32_t kDrowningSound = 2315;
inline constexpr uint32_t kBikeEngineSound = 13589;

class GameSound {
public:
    /// The sounds kept for one moving joint.
    struct JointSoundState {
        uint32_t loopHandle = 0;
        uint32_t impactHandle = 0;
        float lastImpact = 0;
    };
    /// Where a script sound's definition lies.
    struct ScriptSoundKey {
        std::string unit;
        uint32_t section = 0;
        uint32_t offset = 0;
        friend auto operator<=>(const ScriptSoundKey&, const ScriptSoundKey&) = default;
    };
    /// An effect slot's sound: its owner, effect set file and slot.
    struct SlotSoundKey {
        int owner = 0;
        const vrx::Drm* effects = nullptr;
        uint8_t slot = 0;
        friend auto operator<=>(const SlotSoundKey&, const SlotSoundKey&) = default;
    };
    using ObjectSoundKey = std::tuple<const vrx::Drm*, uint32_t, uint32_t>;
    /// Receives each log line, without its newline.
    using LineSink = std::function<void(const std::string& line)>;

    /// Loads the banks, the voice ids and the sound categories, and gives the
    /// mixer the game's distance curve. Never throws for bad game data.
    GameSound(const vrx::BigfileSet& bigfiles, audio::Mixer& mixer, LineSink log = {});
    GameSound(const GameSound&) = delete;
    GameSound& operator=(const GameSound&) = delete;

    /// Installs the script sound hook, the sound query and the reverb hook
    /// into the world's script runtime, replacing earlier ones.
    void attach(game::World& world);
    /// The stream `name` ("pc-w\audio\streams\" + name + ".mul"): null while
    /// the archives do not hold it (looked for again at every call); a file
    /// that does not parse is reported once and kept as an empty stream.
    std::shared_ptr<const audio::Mul> loadStream(const std::string& name);

    /// Brings the unit records in line with the world's loaded units.
    void syncUnits(const game::World& world);
    /// Runs the sfx markers of the loaded units for this tick.
    void updateSfxMarkers(game::World& world);
    /// Applies the reverb settings at `settings` in `unit`'s file.
    void applyReverb(const game::World& world, const std::string& unit, vrx::Pointer settings);
    /// Starts, follows and stops the sounds of the world's moving joints.
    void jointSounds(const game::World& world);
    /// The script sound hook: mode 5 stops, the others start or move.
    bool scriptSound(const game::World& world, int uid, uint32_t id, vrx::Pointer sound, uint32_t mode,
                     int anchorUid);
    /// Whether the script sound of (uid, id) still plays.
    bool isScriptSoundPlaying(int uid, uint32_t id) const;
    /// Registers the sound definitions and waves of the file an effect set
    /// was read from, once per file; nothing for a set without a file.
    /// Errors go to the caller.
    void addBank(const fx::ObjectFx& fx);
    /// The sound definition at `at` in the effect set's file, parsed once
    /// and kept; never null: one that does not parse is reported once
    /// ("NAME sound record: TEXT") and plays as silence.
    const audio::SoundNode* soundAt(const fx::ObjectFx& fx, vrx::Pointer at);
    /// Once per world tick, after the music manager's tick.
    void tick(game::World& world);
    /// Stops every sound, sets the reverb off and forgets the per-run state.
    void reset();

    audio::SoundPlayer& player() { return player_; }
    const audio::SoundPlayer& player() const { return player_; }
    audio::SoundTable& sounds() { return sounds_; }
    std::map<SlotSoundKey, uint32_t>& slotSounds() { return slotSounds_; }
    const std::map<std::string, int>& voiceIds() const { return voiceIds_; }
    /// The handle of the last help hint line started (0 none): the next
    /// hint or answer stops it.
    uint32_t& hintHandle() { return hintHandle_; }
    const std::string& previousSubtitle() const { return previousSubtitle_; }
    const std::string& currentSubtitle() const { return currentSubtitle_; }
    const std::map<std::string, UnitSound>& units() const { return units_; }
    const std::map<std::pair<int, int>, JointSoundState>& jointStates() const { return jointStates_; }
    void setUnitGeneration(std::size_t generation) { unitGeneration_ = generation; }

private:
    void say(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void addUnit(const game::World& world, const std::string& name, std::shared_ptr<const vrx::Drm> drm);
    void slotSoundStep(const game::World& world);
    void barkStep(game::World& world, uint64_t tick);
    void drowningStep(const game::World& world, uint64_t tick);
    void bikeEngineStep(const game::World& world, uint64_t tick);
    void captionStep(uint64_t tick);
    void musicVariableStep(game::World& world, uint64_t tick);
    void loadBikeBank();
    /// Drops the markers of units gone whose sounds have all ended.
    void dropReleasedMarkers();
    audio::SoundPlayer::Instance* instance(uint32_t handle);

    std::map<std::pair<int, int>, JointSoundState> jointStates_;
    std::map<std::string, std::shared_ptr<const vrx::Drm>> jointObjects_;
    const vrx::BigfileSet& bigfiles_;
    audio::Mixer& mixer_;
    audio::SoundTable sounds_;
    audio::SoundPlayer player_;
    std::map<std::string, std::shared_ptr<const audio::Mul>> streams_;
    std::map<std::string, UnitSound> units_;
    /// The markers of units that left while some of their sounds were in
    /// their release: the player reads the sounds' envelopes until the
    /// release is over.
    struct ReleasingMarkers {
        std::vector<SfxMarker> markers;
        std::vector<uint32_t> handles; ///< the sounds still releasing
    };
    std::vector<ReleasingMarkers> releasingMarkers_;
    std::map<std::pair<int, uint32_t>, uint32_t> scriptHandles_;
    std::map<ScriptSoundKey, std::unique_ptr<audio::SoundNode>> scriptSounds_;
    std::size_t unitGeneration_ = 0;
    uint32_t drowningHandle_ = 0;
    uint32_t bikeEngineHandle_ = 0;
    std::array<uint8_t, 256> musicVars_{};
    std::string previousSubtitle_;
    std::string currentSubtitle_;
    double subtitleTimer_ = 0;
    std::map<std::string, int> voiceIds_;
    std::string helpCondition_;
    uint32_t hintHandle_ = 0;
    std::map<ObjectSoundKey, std::unique_ptr<audio::SoundNode>> objectSounds_;
    std::set<const vrx::Drm*> objectBanks_;
    std::map<SlotSoundKey, uint32_t> slotSounds_;
    std::mt19937 barkRandom_{23336};
    bool bikeBankFailed_ = false; ///< motorcycle.drm did not parse: reported once, not read again
    LineSink log_;
};

} // namespace qz::app
