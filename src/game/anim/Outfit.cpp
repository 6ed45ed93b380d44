#include "game/anim/AnimLibrary.h"

#include "formats/anim/BoneMatrices.h"
#include "formats/anim/Chain.h"
#include "vrx/FormatError.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

namespace qz::game {

namespace {

constexpr uint32_t kHairHeaderSlot = 12;
constexpr uint32_t kMaxHairChains = 64;
constexpr uint32_t kHairChainSize = 20;
constexpr uint32_t kHairSegmentSize = 48;
constexpr uint32_t kHairLinkSize = 8;
constexpr uint32_t kHairResourceType = 52; ///< the resource type bits (1-7) of the packed word: 26

/// The hair of one model file, built apart from the library.
struct Hair {
    std::vector<HairSegment> segments;
    std::vector<HairLink> links;
};

/// The last render resource section of the hair's resource type with the
/// skeleton's id, or null.
const vrx::Drm::Section* hairSection(const vrx::Drm& drm, uint32_t skeletonId) {
    const vrx::Drm::Section* found = nullptr;
    for (const vrx::Drm::Section& s : drm.sections)
        if (s.type == vrx::section::kRenderResource && (s.packed & 0xFE) == kHairResourceType && s.id == skeletonId)
            found = &s;
    return found;
}

/// A section offset computed in 64 bits; one past the 32-bit range reads
/// past the end like any other.
size_t offsetOf(uint64_t base, uint64_t add) {
    const uint64_t v = base + add;
    return v > UINT32_MAX ? size_t(UINT32_MAX) + 1 : size_t(v);
}

void readChain(const vrx::Drm::Section& s, uint64_t record, uint8_t chain, size_t boneCount, Hair& hair) {
    const vrx::ByteView d = s.data;
    if (record > UINT32_MAX) throw vrx::FormatError("missing relocated pointer at " + std::to_string(record));
    const uint32_t segments = s.requireLocalPointer(uint32_t(record));
    const uint16_t n = d.readU16(offsetOf(record, 12));
    const uint16_t m = d.readU16(offsetOf(record, 14));
    const std::optional<uint32_t> links = record + 4 <= UINT32_MAX ? s.localPointer(uint32_t(record + 4)) : std::nullopt;
    const int32_t base = int32_t(hair.segments.size());

    std::vector<uint32_t> level(n);
    for (uint32_t k = 0; k < n; ++k) {
        const uint64_t at = segments + uint64_t(kHairSegmentSize) * k;
        const uint32_t word = d.readU32(offsetOf(at, 28));
        const uint32_t bone = word >> 16;
        if (bone >= boneCount) throw vrx::FormatError("hair segment bone out of range");
        hair.segments.push_back({int32_t(bone), -1, (word & 1) != 0, chain});
        level[k] = d.readU32(offsetOf(at, 32));
    }
    if (n == 0 || m == 0 || !links) return;
    std::vector<float> best(n, 1e30f);
    for (uint32_t l = 0; l < m; ++l) {
        const uint64_t at = *links + uint64_t(kHairLinkSize) * l;
        const float length = std::bit_cast<float>(d.readU32(offsetOf(at, 0)));
        const uint16_t a = d.readU16(offsetOf(at, 4));
        const uint16_t b = d.readU16(offsetOf(at, 6));
        if (std::max(a, b) >= n) throw vrx::FormatError("hair link index out of range");
        hair.links.push_back({base + a, base + b, length});
        if (level[a] == level[b] + 1 && length < best[a]) {
            best[a] = length;
            hair.segments[base + a].parent = base + b;
        } else if (level[b] == level[a] + 1 && length < best[b]) {
            best[b] = length;
            hair.segments[base + b].parent = base + a;
        }
    }
}

Hair readHair(const vrx::Drm& drm, const scene::Skeleton& skeleton) {
    Hair hair;
    const vrx::Drm::Section* s = hairSection(drm, skeleton.id);
    if (s == nullptr) return hair;
    const std::optional<uint32_t> header = s->localPointer(kHairHeaderSlot);
    if (!header) return hair;
    const std::optional<uint32_t> table = s->localPointer(*header);
    if (!table) return hair;
    const uint32_t count = s->data.readU32(offsetOf(*header, 4));
    if (count < 1 || count > kMaxHairChains) return hair;
    for (uint32_t c = 0; c < count; ++c)
        readChain(*s, *table + uint64_t(kHairChainSize) * c, uint8_t(c), skeleton.bones.size(), hair);
    return hair;
}

/// The longest chain of the file; the earlier one on equal bone counts.
scene::Skeleton outfitSkeleton(const vrx::Drm& drm) {
    std::vector<std::string> warnings;
    std::vector<scene::Skeleton> chains = formats::loadChains(drm, warnings);
    if (chains.empty()) throw std::runtime_error("outfit DRM: no skeleton");
    auto longest = chains.begin();
    for (auto it = chains.begin(); it != chains.end(); ++it)
        if (it->bones.size() > longest->bones.size()) longest = it;
    return std::move(*longest);
}

/// The ragdoll of the file, or none when a bone of it lies outside the skeleton.
std::optional<physics::RagdollDesc> outfitRagdoll(const vrx::Drm& drm, size_t boneCount) {
    std::optional<physics::RagdollDesc> ragdoll = physics::loadRagdoll(drm);
    if (!ragdoll) return ragdoll;
    const auto outside = [&](int32_t bone) { return bone < 0 || size_t(bone) >= boneCount; };
    for (const physics::RagdollBone& bone : ragdoll->bones)
        if (outside(bone.startBone) || outside(bone.endBone)) return std::nullopt;
    return ragdoll;
}

} // namespace

void AnimLibrary::loadOutfit(const vrx::Drm& drm) {
    scene::Skeleton newSkeleton = outfitSkeleton(drm);

    std::array<glm::vec3, 3> grips{ledgeGrip, polePerpGrip, poleParaGrip};
    constexpr std::array<std::string_view, 3> kGripClips{"ledgeb_idle", "HPole_idleHangPerp", "hpole_IdleHangPara"};
    for (size_t k = 0; k < grips.size(); ++k)
        if (const anim::Clip* clip = findClip(kGripClips[k]))
            if (const std::optional<glm::vec3> p = newSkeleton.handsMidpoint(*clip, 0.0)) grips[k] = *p;

    Hair hair = readHair(drm, newSkeleton);
    std::vector<glm::vec3> rest = anim::restPositions(newSkeleton);
    std::optional<physics::RagdollDesc> newRagdoll = outfitRagdoll(drm, rest.size());

    // Everything is built: replace the members together.
    skeleton = std::move(newSkeleton);
    ledgeGrip = grips[0];
    polePerpGrip = grips[1];
    poleParaGrip = grips[2];
    hairSegments = std::move(hair.segments);
    hairLinks = std::move(hair.links);
    restPositions = std::move(rest);
    ragdoll = std::move(newRagdoll);
}

} // namespace qz::game
