#include "fx/ObjectFx.h"

#include <algorithm>
#include <set>

namespace qz::fx {
namespace {

constexpr uint8_t kUntextured = 0x80;

void addNonZero(std::set<uint32_t>& ids, uint32_t id) {
    if (id != 0) ids.insert(id);
}

void addParticle(std::set<uint32_t>& ids, const ParticleDef& p) {
    if (p.flags & kUntextured) return;
    if (!p.materials.empty()) {
        for (const MaterialInfo& m : p.materials) {
            addNonZero(ids, m.texture);
            addNonZero(ids, m.secondTexture);
        }
    } else if (!p.frames.empty()) {
        ids.insert(p.frames.begin(), p.frames.end());
    } else {
        addNonZero(ids, p.texture);
    }
}

} // namespace

std::vector<uint32_t> ObjectFx::textureIds() const {
    std::set<uint32_t> ids;
    for (const ParticleDef& p : particles_) addParticle(ids, p);
    for (const GlowDef& g : glows_) {
        ids.insert(g.frames.begin(), g.frames.end());
        addNonZero(ids, g.texture);
    }
    for (const TrailDef& t : trails_) {
        if (t.hasMaterial) {
            addNonZero(ids, t.material.texture);
            addNonZero(ids, t.material.secondTexture);
        }
        addNonZero(ids, t.texture);
    }
    for (const BoltDef& b : bolts_) {
        addNonZero(ids, b.textureA);
        addNonZero(ids, b.textureB);
    }
    return {ids.begin(), ids.end()};
}

bool ObjectFx::usesDefaultTexture() const {
    return std::any_of(glows_.begin(), glows_.end(), [](const GlowDef& g) { return g.texture == 0 && g.frames.empty(); }) ||
           std::any_of(trails_.begin(), trails_.end(), [](const TrailDef& t) { return t.texture == 0 && !t.hasMaterial; }) ||
           std::any_of(bolts_.begin(), bolts_.end(), [](const BoltDef& b) { return b.textureA == 0 || b.textureB == 0; });
}

glm::mat4 ObjectFx::segmentMatrix(int segment, std::span<const glm::mat4> bones) const {
    const auto restOrBone = [&](int s) -> glm::mat4 {
        if (size_t(s) < bones.size()) return bones[size_t(s)];
        if (size_t(s) < segmentMatrices_.size()) return segmentMatrices_[size_t(s)];
        return glm::mat4(1.0f);
    };
    if (segment >= 0) return restOrBone(segment);
    const auto marker = markers_.find(-segment);
    if (marker == markers_.end()) return glm::mat4(1.0f);
    const glm::mat4 parent = marker->second.segment >= 0 ? restOrBone(marker->second.segment) : glm::mat4(1.0f);
    return parent * marker->second.local;
}

} // namespace qz::fx
