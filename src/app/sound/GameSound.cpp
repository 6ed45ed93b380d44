// Game sound's construction (banks, voice ids, categories, the distance
// curve), the stream loader, the hooks installed into the world, and the
// audio reset.
#include "app/sound/GameSound.h"

#include "audio/SoundCategories.h"
#include "audio/SoundPlex.h"
#include "game/world/World.h"

#include <cstdarg>
#include <cstdio>
#include <stdexcept>

namespace qz::app {
namespace {

constexpr uint32_t kFirstVoiceId = 200;
constexpr uint32_t kLastVoiceId = 999;

GameSound::LineSink stderrSink() {
    return [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
}

} // namespace

std::shared_ptr<const vrx::Drm> readDrmIfPresent(const vrx::BigfileSet& bigfiles, std::string_view name) {
    std::optional<std::vector<uint8_t>> bytes = bigfiles.read(name);
    if (!bytes) return nullptr;
    return std::make_shared<const vrx::Drm>(vrx::parseDrm(std::move(*bytes)));
}

GameSound::GameSound(const vrx::BigfileSet& bigfiles, audio::Mixer& mixer, LineSink log)
    : bigfiles_(bigfiles), mixer_(mixer), player_(&mixer), log_(log ? std::move(log) : stderrSink()) {
    player_.findSound = [this](uint32_t id) { return sounds_.find(id); };
    player_.loadStream = [this](const std::string& name) { return loadStream(name); };
    {
        const std::lock_guard lock(mixer_.mutex);
        mixer_.distanceGain = audio::distanceRolloff;
    }
    for (const char* name : {"pc-w\\vessra.drm", "pc-w\\generalbank.drm"}) {
        try {
            std::shared_ptr<const vrx::Drm> drm = readDrmIfPresent(bigfiles_, name);
            if (!drm) continue;
            if (std::string_view(name).ends_with("generalbank.drm")) mixer_.loadBank(*drm);
            sounds_.addDrm(std::move(drm));
        } catch (const std::exception& e) {
            say("qz-game: sound bank %s: %s", name, e.what());
        }
    }
    for (uint32_t id = kFirstVoiceId; id <= kLastVoiceId; ++id) {
        const audio::SoundNode* node = sounds_.find(id);
        if (!node || node->kind != audio::SoundNode::Assignment || node->children.size() != 1 ||
            node->children[0].kind != audio::SoundNode::Stream)
            continue;
        voiceIds_.emplace(node->children[0].name, int(id));
    }
    try {
        if (std::shared_ptr<const vrx::Drm> info = readDrmIfPresent(bigfiles_, "pc-w\\globalsoundinfo.drm"))
            player_.categories = audio::readSoundCategories(*info);
    } catch (const std::exception& e) {
        player_.categories.clear();
        say("qz-game: sound categories: %s", e.what());
    }
}

void GameSound::say(const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0) return;
    if (size_t(n) < sizeof buffer) return log_(std::string(buffer, size_t(n)));
    std::string line(size_t(n) + 1, '\0');
    va_start(args, format);
    std::vsnprintf(line.data(), line.size(), format, args);
    va_end(args);
    line.resize(size_t(n));
    log_(line);
}

void GameSound::attach(game::World& world) {
    script::Callables& c = world.script().callables();
    c.sound = [this, &world](int uid, unsigned id, vrx::Pointer sound, unsigned mode, int anchor) {
        return scriptSound(world, uid, id, sound, mode, anchor);
    };
    c.soundPlaying = [this](int uid, unsigned id) { return isScriptSoundPlaying(uid, id); };
    c.reverb = [this, &world](const std::string& unit, vrx::Pointer settings) {
        applyReverb(world, unit, settings);
    };
}

std::shared_ptr<const audio::Mul> GameSound::loadStream(const std::string& name) {
    std::shared_ptr<const audio::Mul>& entry = streams_[name];
    if (entry) return entry;
    const std::string path = "pc-w\\audio\\streams\\" + name + ".mul";
    std::optional<std::vector<uint8_t>> bytes = bigfiles_.read(path);
    if (!bytes) return nullptr;
    try {
        entry = std::make_shared<const audio::Mul>(audio::Mul::parse(bytes->data(), bytes->size()));
    } catch (const std::exception& e) {
        // Reported once: the empty stream stays, so its nodes play silence.
        say("qz-game: stream %s: %s", name.c_str(), e.what());
        entry = std::make_shared<const audio::Mul>();
    }
    return entry;
}

void GameSound::addBank(const fx::ObjectFx& fx) {
    const vrx::Drm* drm = fx.drm_.get();
    if (!drm || objectBanks_.contains(drm)) return;
    objectBanks_.insert(drm);
    sounds_.addDrm(fx.drm_);
    mixer_.loadBank(*drm);
}

const audio::SoundNode* GameSound::soundAt(const fx::ObjectFx& fx, vrx::Pointer at) {
    std::unique_ptr<audio::SoundNode>& node = objectSounds_[{fx.drm_.get(), at.section, at.offset}];
    if (node) return node.get();
    try {
        if (!fx.drm_) throw std::runtime_error("no section file");
        node = std::make_unique<audio::SoundNode>(audio::parseSoundNode(*fx.drm_, at));
    } catch (const std::exception& e) {
        say("qz-game: %s sound record: %s", fx.name_.c_str(), e.what());
        node = std::make_unique<audio::SoundNode>();
    }
    return node.get();
}

audio::SoundPlayer::Instance* GameSound::instance(uint32_t handle) {
    const auto it = player_.instances.find(handle);
    return it == player_.instances.end() ? nullptr : &it->second;
}

void GameSound::reset() {
    std::vector<int> voices;
    for (const auto& [handle, inst] : player_.instances)
        for (const audio::SoundPlayer::VoiceEntry& v : inst.voices) voices.push_back(v.voice);
    for (int voice : voices) mixer_.stopImmediately(voice);
    player_.instances.clear();
    releasingMarkers_.clear();
    player_.endTimes.clear();
    player_.captions.clear();
    player_.playedWaves.clear();
    {
        const std::lock_guard lock(mixer_.mutex);
        const audio::ReverbProperties off = audio::ReverbProperties::off();
        if (!(mixer_.reverb.properties == off)) mixer_.reverb.setProperties(off);
    }
    for (auto& [name, unit] : units_) {
        unit.playing.clear();
        unit.states = makeSfxRefStates(unit.markers);
    }
    scriptHandles_.clear();
    slotSounds_.clear();
    jointStates_.clear();
    drowningHandle_ = bikeEngineHandle_ = 0;
    musicVars_.fill(0);
    previousSubtitle_.clear();
    currentSubtitle_.clear();
    subtitleTimer_ = 0;
    helpCondition_.clear();
    hintHandle_ = 0;
}

} // namespace qz::app
