// Uber objects come alive: the first uberObject call for a uid loads the
// object's file (once per name), parses its uber block, builds the run-time
// state and the shared animation set, and enters the default states or
// applies the saved state waiting for it.

#include "formats/ObjectBase.h"
#include "formats/anim/BoneMatrices.h"
#include "formats/anim/Chain.h"
#include "game/world/objects/uber/UberObjects.h"
#include "game/world/unit/ObjectFile.h"
#include "vrx/FormatError.h"

#include <glm/geometric.hpp>

#include <algorithm>

namespace qz::game {
namespace {

constexpr uint8_t kAnimationSection = 2;
constexpr uint8_t kDtpSection = 7;
constexpr uint8_t kObjectSection = 11;
constexpr uint32_t kClipSetCount = 92;
constexpr uint32_t kClipSetTable = 96;
constexpr uint32_t kClipSetRecord = 36;
constexpr float kRateUnit = 4096.0f;

/// The ObjectBase DTP of the file as objectBaseSection finds it; null when
/// the file has no object section or the named DTP is missing.
const vrx::Drm::Section* objectBaseDtp(const vrx::Drm& drm) {
    for (const vrx::Drm::Section& s : drm.sections) {
        if (s.type != kObjectSection || s.data.size < 4 || s.idRefType(0) != kDtpSection) continue;
        const uint32_t id = s.data.readU32(0);
        for (const vrx::Drm::Section& d : drm.sections)
            if (d.type == kDtpSection && d.id == id) return &d;
        return nullptr;
    }
    return nullptr;
}

void readClips(const vrx::Drm& drm, UberAnims& anims) {
    for (const formats::AnimRef& ref : formats::objectAnimations(drm)) {
        anims.clips.emplace_back();
        anims.names.push_back(ref.name);
        const auto section = std::find_if(drm.sections.begin(), drm.sections.end(), [&](const vrx::Drm::Section& s) {
            return s.type == kAnimationSection && s.id == uint32_t(ref.id);
        });
        if (section == drm.sections.end()) continue;
        try {
            anims.clips.back() = anim::decodeClip(section->data.data, section->data.size);
        } catch (const vrx::FormatError&) {
        }
    }
    anims.tables.resize(anims.clips.size());
    for (size_t c = 0; c < anims.clips.size(); ++c)
        if (anim::ChannelTable::fits(anims.clips[c])) anims.tables[c].emplace(anims.clips[c]);
}

/// The clip-set table at DTP +92/+96; every read is bounded by the DTP.
void readClipSets(const vrx::Drm& drm, UberAnims& anims) {
    const vrx::Drm::Section* dtp = objectBaseDtp(drm);
    if (!dtp) return;
    const uint32_t count = dtp->data.readU32(kClipSetCount);
    const std::optional<uint32_t> table = dtp->localPointer(kClipSetTable);
    if (count < 1 || count > 65535 || !table) return;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t at = *table + i * kClipSetRecord;
        UberClipSet set;
        const std::optional<uint32_t> entries = dtp->localPointer(at + 12);
        const uint32_t entryCount = dtp->data.readU32(at + 16);
        set.rate = float(dtp->data.readU16(at + 20)) / kRateUnit;
        set.flags = dtp->data.readU8(at + 22);
        if (entryCount >= 1 && entryCount <= 255 && entries)
            for (uint32_t e = 0; e < entryCount; ++e) set.clips.push_back(uint16_t(dtp->data.readU32(*entries + 4 * e)));
        anims.clipSets.push_back(std::move(set));
    }
}

void readSkeletons(const vrx::Drm& drm, UberAnims& anims) {
    const std::vector<uint32_t> ids = formats::objectModelIds(drm);
    std::vector<std::string> warnings;
    for (scene::Skeleton& chain : formats::loadChains(drm, warnings)) {
        const uint32_t id = chain.id;
        auto skeleton = std::make_shared<const scene::Skeleton>(std::move(chain));
        for (size_t m = 0; m < ids.size(); ++m)
            if (ids[m] != 0 && ids[m] == id) anims.skeletons[int(m)] = skeleton;
    }
}

glm::mat4 rootBone(const anim::Clip& clip, const scene::Skeleton& skeleton, double seconds) {
    const anim::Pose pose = clip.sample(skeleton, false, seconds);
    return anim::boneMatrices(skeleton, pose.data(), pose.size()).at(0);
}

/// Per clip the root bone's motion over one play, when it moves by more
/// than one unit (or turns by more than a thousandth) between the first and
/// the last frame.
void readRootMotion(UberAnims& anims) {
    anims.rootMotion.assign(anims.clips.size(), std::nullopt);
    const auto model0 = anims.skeletons.find(0);
    if (model0 == anims.skeletons.end() || !model0->second || model0->second->bones.empty()) return;
    const scene::Skeleton& skeleton = *model0->second;
    for (size_t c = 0; c < anims.clips.size(); ++c) {
        const anim::Clip& clip = anims.clips[c];
        if (clip.frameCount <= 1) continue;
        const double frames = double(clip.frameCount);
        const double last = double(clip.frameTicks) * frames / 3000.0 * (frames - 1.0) / frames;
        const glm::mat4 a = rootBone(clip, skeleton, 0.0);
        const glm::mat4 b = rootBone(clip, skeleton, last);
        float d = glm::distance(glm::vec3(a[3]), glm::vec3(b[3]));
        for (int k = 0; k < 3; ++k) d = std::max(d, 1000.0f * glm::distance(glm::vec3(a[k]), glm::vec3(b[k])));
        if (d > 1.0f) anims.rootMotion[c] = b * glm::inverse(a);
    }
}

std::shared_ptr<UberAnims> buildAnims(const vrx::Drm& drm) {
    auto anims = std::make_shared<UberAnims>();
    readClips(drm, *anims);
    readClipSets(drm, *anims);
    readSkeletons(drm, *anims);
    readRootMotion(*anims);
    return anims;
}

} // namespace

const formats::UberObject* UberObjects::uberObject(const script::Object& object, const UberContext& c) {
    const vrx::BigfileSet* archive = c.script.archive();
    if (!archive) return nullptr;
    const int uid = object.uid;
    if (const auto known = uberData_.find(uid); known != uberData_.end())
        return known->second ? &*known->second : nullptr;

    auto file = uberDrms_.find(object.name);
    if (file == uberDrms_.end()) file = uberDrms_.emplace(object.name, readObjectFile(*archive, object.name)).first;
    const std::shared_ptr<const vrx::Drm> drm = file->second;

    std::optional<formats::UberObject> block;
    if (drm) {
        try {
            block = formats::loadUberObject(*drm);
        } catch (const vrx::FormatError&) {
            return nullptr;
        }
    }
    if (block) {
        UberState& state = uberStates_[uid];
        state.sections.assign(block->sections.size(), UberSectionState{});
        for (size_t i = 0; i < block->sections.size(); ++i) {
            state.sections[i].hitPoints = block->sections[i].floatValue;
            state.sections[i].slotList = block->sections[i].dataOffset;
        }
        std::shared_ptr<UberAnims>& anims = uberAnims_[object.name];
        if (!anims) anims = buildAnims(*drm);
        state.anims = anims;
    }
    const formats::UberObject* result = nullptr;
    {
        auto& entry = uberData_[uid];
        entry = std::move(block);
        if (!entry) return nullptr;
        result = &*entry;
    }
    uberSetStates_[uid].assign(result->sections.size(), -1);

    if (const auto pending = pendingUberStates_.find(uid); pending != pendingUberStates_.end()) {
        const nlohmann::json saved = std::move(pending->second);
        pendingUberStates_.erase(pending);
        if (applySavedUberState(uid, saved, c)) return result;
    }
    for (size_t i = 0; i < result->sections.size(); ++i)
        if (!result->sections[i].stateTransitions.empty())
            setUberSectionStateDirect(uid, int(i), int(result->sections[i].defaultState), c);
    return result;
}

} // namespace qz::game
