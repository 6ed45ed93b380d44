// Game sound's tick: units, slot sounds, barks, sfx markers, drowning, the
// motorcycle engine, joints, the sound player's step, voice lines and
// subtitles, the help condition and the music variables, in that order.
#include "app/sound/GameSound.h"

#include "formats/text/TextCues.h"
#include "game/world/World.h"
#include "game/world/bikes/RiddenBike.h"

#include <algorithm>
#include <cmath>

namespace qz::app {
namespace {

constexpr double kTick = 1.0 / 60.0;
constexpr double kSubtitleTimer = 90;
constexpr int kEnemyBit = 1 << 28;
constexpr int kEnemyMask = kEnemyBit - 1;

} // namespace

void GameSound::tick(game::World& world) {
    const uint64_t t = world.ticks();
    if (world.units().generation() != unitGeneration_) {
        syncUnits(world);
        unitGeneration_ = world.units().generation();
    }
    slotSoundStep(world);
    barkStep(world, t);
    updateSfxMarkers(world);
    drowningStep(world, t);
    bikeEngineStep(world, t);
    jointSounds(world);
    player_.update(kTick);
    dropReleasedMarkers();
    captionStep(t);
    const std::string hint = world.script().currentHintName();
    if (hint != helpCondition_) {
        say("qz-game: tick %llu help condition %s", static_cast<unsigned long long>(t), hint.c_str());
        helpCondition_ = hint;
    }
    musicVariableStep(world, t);
}

void GameSound::slotSoundStep(const game::World& world) {
    for (auto it = slotSounds_.begin(); it != slotSounds_.end();) {
        const int owner = it->first.owner;
        bool gone = false;
        if (owner < 0 && ((-int64_t(owner)) & kEnemyBit)) {
            const int id = int((-int64_t(owner)) & kEnemyMask);
            gone = std::none_of(world.enemies().enemies.begin(), world.enemies().enemies.end(),
                                [id](const std::unique_ptr<game::ai::Enemy>& e) { return (e->uid & kEnemyMask) == id; });
        } else {
            gone = !player_.isActive(it->second);
        }
        if (!gone) {
            ++it;
            continue;
        }
        player_.stop(it->second);
        it = slotSounds_.erase(it);
    }
}

void GameSound::barkStep(game::World& world, uint64_t t) {
    for (const game::ai::VoiceEvent& event : world.enemies().voiceEvents) {
        std::vector<uint32_t> candidates;
        for (const auto& [name, unit] : units_)
            if (const auto found = unit.barks.find(event.code); found != unit.barks.end())
                candidates.insert(candidates.end(), found->second.begin(), found->second.end());
        if (candidates.empty()) continue;
        const uint32_t r = barkRandom_();
        const uint32_t id = candidates[r % candidates.size()];
        if (const audio::SoundNode* node = sounds_.find(id)) player_.play(node, {event.position, true}, 0);
        say("qz-game: tick %llu enemy %d bark %s", static_cast<unsigned long long>(t), event.uid, event.code.c_str());
    }
}

void GameSound::drowningStep(const game::World& world, uint64_t t) {
    const float air = std::max(world.water().air(), 0.0f);
    if (air != 0.0f || !(world.combat().health().health > 0.0f) || player_.isActive(drowningHandle_)) return;
    const audio::SoundNode* node = sounds_.find(kDrowningSound);
    if (!node) return;
    drowningHandle_ = player_.play(node, {world.player().current.position, true}, 0).handle;
    say("qz-game: tick %llu drowning: Vessra sound DTP %u", static_cast<unsigned long long>(t), kDrowningSound);
}

void GameSound::loadBikeBank() {
    if (bikeBankFailed_) return;
    try {
        if (std::shared_ptr<const vrx::Drm> drm = readDrmIfPresent(bigfiles_, "pc-w\\motorcycle.drm")) {
            mixer_.loadBank(*drm);
            sounds_.addDrm(std::move(drm));
        }
    } catch (const std::exception& e) {
        // Reported once; the engine stays missing.
        bikeBankFailed_ = true;
        say("qz-game: sound bank pc-w\\motorcycle.drm: %s", e.what());
    }
}

void GameSound::bikeEngineStep(const game::World& world, uint64_t t) {
    const game::Bike* ridden = world.bikes().riddenBike();
    const bool riding = ridden && game::bikeState(world.bikes()) == int(game::BikePhase::Ride);
    if (!riding) {
        if (bikeEngineHandle_ == 0) return;
        player_.fadeOut(bikeEngineHandle_, 0.5f);
        bikeEngineHandle_ = 0;
        say("qz-game: tick %llu bike engine stop", static_cast<unsigned long long>(t));
        return;
    }
    const glm::vec3 at = world.player().current.position;
    if (bikeEngineHandle_ == 0) {
        if (!sounds_.find(kBikeEngineSound)) loadBikeBank();
        if (const audio::SoundNode* node = sounds_.find(kBikeEngineSound))
            bikeEngineHandle_ = player_.play(node, {at, true}, 0).handle;
        say("qz-game: tick %llu bike engine %s (DTP %u)", static_cast<unsigned long long>(t),
            bikeEngineHandle_ != 0 ? "start" : "missing", kBikeEngineSound);
    }
    const float throttle = 700.0f * game::bikeThrottle(world.bikes());
    const float rpm = 1500.0f + 8500.0f * std::min(std::fabs(ridden->speed) / 5008.0f, 1.0f);
    player_.moveTo(bikeEngineHandle_, at);
    if (audio::SoundPlayer::Instance* engine = instance(bikeEngineHandle_)) {
        engine->parameters[2] = rpm;
        engine->parameters[5] = throttle;
        engine->parameters[0] = 0;
    }
    if (t % 60 == 0)
        say("qz-game: tick %llu bike engine rpm %.0f throttle %.0f", static_cast<unsigned long long>(t), double(rpm),
            double(throttle));
}

void GameSound::captionStep(uint64_t t) {
    for (const auto& [stream, text] : player_.captions) {
        say("qz-game: tick %llu voice %s \"%s\"", static_cast<unsigned long long>(t), stream.c_str(), text.c_str());
        for (std::string& line : formats::subtitleLines(text)) {
            if (!currentSubtitle_.empty()) previousSubtitle_ = std::move(currentSubtitle_);
            currentSubtitle_ = std::move(line);
            subtitleTimer_ = kSubtitleTimer;
        }
    }
    player_.captions.clear();
    player_.playedWaves.clear();
    subtitleTimer_ -= 0.5;
    if (subtitleTimer_ <= 0) {
        previousSubtitle_ = std::move(currentSubtitle_);
        currentSubtitle_.clear();
        subtitleTimer_ = kSubtitleTimer;
    }
}

void GameSound::musicVariableStep(game::World& world, uint64_t t) {
    const std::array<uint8_t, 256>& vars = world.script().gameState().gameValues;
    for (size_t i = 0; i < vars.size(); ++i) {
        if (vars[i] == musicVars_[i]) continue;
        say("qz-game: tick %llu music var 0x%02zX %u -> %u", static_cast<unsigned long long>(t), i,
            unsigned(musicVars_[i]), unsigned(vars[i]));
        musicVars_[i] = vars[i];
    }
}

} // namespace qz::app
