// The sounds game sound starts on behalf of the world: the scripts' sounds
// and reverb zones, and the sounds of moving joints.
#include "app/sound/GameSound.h"

#include "audio/SoundPlex.h"
#include "game/world/World.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace qz::app {
namespace {

constexpr size_t kReverbBytes = 52;

std::string reverbValues(const audio::ReverbProperties& p) {
    std::string out;
    char buffer[64];
    for (size_t i = 0; i < p.values.size(); ++i) {
        std::snprintf(buffer, sizeof buffer, "%s%f", i == 0 ? "" : ",", double(p.values[i]));
        out += buffer;
    }
    return out;
}

bool sameValues(const audio::ReverbProperties& a, const audio::ReverbProperties& b) {
    for (size_t i = 0; i < a.values.size(); ++i)
        if (!(a.values[i] == b.values[i])) return false;
    return true;
}

} // namespace

void GameSound::applyReverb(const game::World& world, const std::string& unit, vrx::Pointer settings) {
    const auto found = units_.find(unit);
    if (found == units_.end() || !found->second.drm) return;
    const vrx::Drm& drm = *found->second.drm;
    if (settings.section >= drm.sections.size() ||
        drm.sections[settings.section].data.size < uint64_t(settings.offset) + kReverbBytes) {
        say("qz-game: reverb in %s: no settings at section %u +%u", unit.c_str(), settings.section,
            settings.offset);
        return;
    }
    audio::ReverbProperties p;
    std::memcpy(p.values.data(), drm.sections[settings.section].data.data + settings.offset, kReverbBytes);
    audio::ReverbProperties current;
    {
        const std::lock_guard lock(mixer_.mutex);
        current = mixer_.reverb.properties;
    }
    if (sameValues(p, current)) return;
    {
        const std::lock_guard lock(mixer_.mutex);
        if (!sameValues(p, mixer_.reverb.properties)) mixer_.reverb.setProperties(p);
    }
    say("qz-game: tick %llu reverb %s: room %.0f mB, decay %.2f s, reverb %.0f mB%s [%s]",
        static_cast<unsigned long long>(world.ticks()), unit.c_str(), double(p[1]), double(p[4]), double(p[8]),
        p[1] <= -10000.0f ? " (off)" : "", reverbValues(p).c_str());
}

bool GameSound::scriptSound(const game::World& world, int uid, uint32_t id, vrx::Pointer sound, uint32_t mode,
                            int anchorUid) {
    const std::pair<int, uint32_t> key{uid, id};
    if (mode == 5) {
        if (const auto h = scriptHandles_.find(key); h != scriptHandles_.end()) {
            player_.stop(h->second);
            scriptHandles_.erase(h);
        }
        return true;
    }
    const script::Object* object = world.script().findObject(uid);
    if (!object) return false;
    const auto unit = units_.find(object->unit);
    if (unit == units_.end() || !unit->second.drm) return false;
    std::unique_ptr<audio::SoundNode>& node = scriptSounds_[{object->unit, sound.section, sound.offset}];
    if (!node) {
        try {
            node = std::make_unique<audio::SoundNode>(audio::parseSoundNode(*unit->second.drm, sound));
        } catch (const std::exception& e) {
            say("qz-game: script sound of %d: %s", uid, e.what());
            return false;
        }
    }
    const script::Object* anchor = anchorUid != 0 ? world.script().findObject(anchorUid) : nullptr;
    const glm::vec3 position = anchor ? anchor->position : glm::vec3(0.0f);
    if (const auto h = scriptHandles_.find(key); h != scriptHandles_.end() && player_.isActive(h->second)) {
        if (anchor) player_.moveTo(h->second, position);
        return true;
    }
    const uint32_t handle = player_.play(node.get(), {position, anchor != nullptr}, 0).handle;
    scriptHandles_[key] = handle;
    char what[64];
    if (node->kind == audio::SoundNode::Reference)
        std::snprintf(what, sizeof what, "DTP %u", node->soundId);
    else
        std::snprintf(what, sizeof what, "node type %u", unsigned(node->kind));
    say("qz-game: tick %llu script sound %d (%s) +%u %s%s%s%s", static_cast<unsigned long long>(world.ticks()), uid,
        object->name.c_str(), id, mode == 1 || mode == 3 ? "3D " : "", what, anchor ? " at anchor" : "",
        handle == 0 ? " (silent)" : "");
    return true;
}

bool GameSound::isScriptSoundPlaying(int uid, uint32_t id) const {
    const auto h = scriptHandles_.find({uid, id});
    if (h == scriptHandles_.end()) return false;
    const auto end = player_.endTimes.find(h->second);
    if (end == player_.endTimes.end()) return false;
    return end->second > player_.clock + 1e-9;
}

void GameSound::jointSounds(const game::World& world) {
    std::set<std::pair<int, int>> sounding;
    for (const game::JointSound& j : world.joints().jointSoundEvents()) {
        std::shared_ptr<const vrx::Drm>& file = jointObjects_[j.object];
        if (!file) {
            try {
                file = readDrmIfPresent(bigfiles_, "pc-w\\" + j.object + ".drm");
                if (file) {
                    sounds_.addDrm(file);
                    mixer_.loadBank(*file);
                }
            } catch (const std::exception& e) {
                say("qz-game: joint sound object %s: %s", j.object.c_str(), e.what());
                file.reset();
            }
            if (!file) file = std::make_shared<const vrx::Drm>();
        }
        if (file->sections.empty()) continue;
        const vrx::Pointer at{uint32_t(j.sounds[0]), uint32_t(j.sounds[1])};
        std::unique_ptr<audio::SoundNode>& node = objectSounds_[{file.get(), at.section, at.offset}];
        if (!node) {
            try {
                node = std::make_unique<audio::SoundNode>(audio::parseSoundNode(*file, at));
            } catch (const std::exception& e) {
                say("qz-game: %s joint sound: %s", j.object.c_str(), e.what());
                node = std::make_unique<audio::SoundNode>();
            }
        }
        if (node->kind == audio::SoundNode::Silence) continue;
        sounding.insert({j.uid, j.joint});
        JointSoundState& state = jointStates_[{j.uid, j.joint}];
        const unsigned long long tick = world.ticks();
        if (!player_.isActive(state.loopHandle)) {
            state.loopHandle = player_.play(node.get(), {j.position, true}, 0).handle;
            say("qz-game: tick %llu joint sound %s uid %d joint %d start (%.1f units/s, %.1f deg/s)%s", tick,
                j.object.c_str(), j.uid, j.joint, double(j.linearSpeed), double(j.angularSpeed),
                state.loopHandle == 0 ? " (silent)" : "");
        }
        player_.moveTo(state.loopHandle, j.position);
        if (audio::SoundPlayer::Instance* loop = instance(state.loopHandle)) {
            loop->parameters[1] = j.linearSpeed;
            loop->parameters[2] = j.angularSpeed;
        }
        if (!j.impact) continue;
        const float impact = j.impactSpeed;
        if (audio::SoundPlayer::Instance* hit = instance(state.impactHandle)) {
            if (std::fabs(impact) > std::fabs(state.lastImpact)) {
                player_.moveTo(state.impactHandle, j.position);
                state.lastImpact = impact;
                hit->parameters[0] = impact;
            } else {
                state.lastImpact = 0;
                hit->parameters[0] = 0;
            }
        } else {
            state.impactHandle = player_.play(node.get(), {j.position, true}, 0).handle;
            state.lastImpact = impact;
            if (audio::SoundPlayer::Instance* fresh = instance(state.impactHandle)) fresh->parameters[0] = impact;
        }
        say("qz-game: tick %llu joint sound %s uid %d joint %d impact %.1f", tick, j.object.c_str(), j.uid, j.joint,
            double(impact));
    }
    for (auto it = jointStates_.begin(); it != jointStates_.end();) {
        if (sounding.contains(it->first)) {
            ++it;
            continue;
        }
        player_.stop(it->second.loopHandle);
        player_.stop(it->second.impactHandle);
        say("qz-game: tick %llu joint sound uid %d joint %d stop", static_cast<unsigned long long>(world.ticks()),
            it->first.first, it->first.second);
        it = jointStates_.erase(it);
    }
}

} // namespace qz::app
