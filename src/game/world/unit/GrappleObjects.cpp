// Grapple objects: where the grapple catches on an object, from the point
// records of its physics models, and whether pulling moves it.

#include "formats/ObjectBase.h"
#include "formats/level/UberObject.h"
#include "game/world/unit/ObjectCaches.h"
#include "game/world/unit/ObjectFile.h"
#include "physics/model/ObjectPhysics.h"
#include "vrx/FormatError.h"

#include <algorithm>

namespace qz::game {
namespace {

constexpr uint16_t kGrapplePointFlag = 0x4;
constexpr int32_t kPullTarget = 34;

/// Whether some transition of the uber object's sections is triggered by a
/// pull (trigger kinds 14 and 15); empty when the object has no uber data.
std::optional<bool> uberPull(const vrx::Drm& file) {
    std::optional<formats::UberObject> uber;
    try {
        uber = formats::loadUberObject(file);
    } catch (const vrx::FormatError&) {
        return std::nullopt;
    }
    if (!uber) return std::nullopt;
    for (const formats::UberSection& section : uber->sections)
        for (const formats::UberTransition& t : section.transitions)
            if (t.triggerKind == 14 || t.triggerKind == 15) return true;
    return false;
}

std::shared_ptr<const GrappleObject> readGrappleObject(ObjectCaches& caches, const vrx::BigfileSet& bigfiles,
                                                       const std::string& name) {
    const std::shared_ptr<const vrx::Drm> file = readObjectFile(bigfiles, name);
    if (!file) return nullptr;
    const size_t modelCount = formats::objectModelIds(*file).size();
    const physics::ObjectPhysics first = physics::loadObjectPhysics(*file, 0);
    caches.physicsTypeCache[name] = first.dataKind;
    if (modelCount == 0) return nullptr;

    for (size_t m = 0; m < modelCount; ++m) {
        const physics::ObjectPhysics model = m == 0 ? first : physics::loadObjectPhysics(*file, int(m));
        const auto point = std::find_if(model.points.begin(), model.points.end(),
                                        [](const auto& p) { return (p.flags & kGrapplePointFlag) != 0; });
        if (point == model.points.end()) continue;

        auto object = std::make_shared<GrappleObject>();
        // The point record's first word names the segment that carries it.
        const glm::mat4 segment = point->id < model.segments.size() ? model.segments[point->id] : glm::mat4(1.0f);
        object->point = glm::vec3(segment * glm::vec4(point->position, 1.0f));
        object->model = int32_t(m);
        object->pullable = model.dataKind == kPullTarget;
        if (const std::optional<bool> pull = uberPull(*file)) {
            object->pullable = *pull;
            object->uberWithoutPull = !*pull;
        }
        object->drm = file;
        return object;
    }
    return nullptr;
}

} // namespace

std::shared_ptr<const GrappleObject> loadGrappleObject(ObjectCaches& caches, const vrx::BigfileSet& bigfiles,
                                                       const std::string& name) {
    const std::lock_guard lock(caches.mutex);
    if (const auto cached = caches.grappleObjectCache.find(name); cached != caches.grappleObjectCache.end())
        return cached->second;
    std::shared_ptr<const GrappleObject> object;
    try {
        object = readGrappleObject(caches, bigfiles, name);
    } catch (const vrx::FormatError&) {
        object = nullptr;
    }
    caches.grappleObjectCache.emplace(name, object);
    return object;
}

} // namespace qz::game
