// The hosted (carriable) object types: read once per object name from the
// object's file, their role clips added to the player's library.

#include "formats/SectionRefs.h"
#include "game/anim/AnimLibrary.h"
#include "game/world/combat/Combat.h"
#include "game/world/combat/CombatView.h"
#include "game/world/combat/MeleeGeometry.h"
#include "vrx/FormatError.h"

#include <glm/common.hpp>

#include <algorithm>

namespace qz::game {
namespace {

constexpr float kMinHoldRadius = 10.0f;

/// The smallest half extent of the model's collision bounds, at least 10;
/// empty without collision vertices.
std::optional<float> holdRadiusOf(const physics::ObjectPhysics& model) {
    const std::vector<glm::vec3> vertices = modelCollisionVertices(model);
    if (vertices.empty()) return std::nullopt;
    glm::vec3 lo = vertices.front(), hi = lo;
    for (const glm::vec3& v : vertices) {
        lo = glm::min(lo, v);
        hi = glm::max(hi, v);
    }
    const glm::vec3 half = (hi - lo) * 0.5f;
    return std::max(kMinHoldRadius, std::min({half.x, half.y, half.z}));
}

/// Decodes the object's animation section `animation` into `library` under
/// `name` unless the library has that name already (the first one stays).
void addRoleClip(AnimLibrary& library, const vrx::Drm& drm, const HostedClip& clip) {
    if (library.clips.contains(clip.name)) return;
    const std::optional<unsigned> section = formats::findSection(drm, vrx::section::kAnimation, uint32_t(clip.animation));
    if (!section) return;
    const vrx::Drm::Section& s = drm.sections[*section];
    library.clips.try_emplace(clip.name, anim::decodeClip(s.data.data, s.data.size));
}

} // namespace

const HostedType* Combat::cachedHostedType(const std::string& objectName) const {
    const auto found = hostedTypes_.find(objectName);
    return found == hostedTypes_.end() ? nullptr : found->second.get();
}

const HostedType* Combat::hostedType(const std::string& objectName, const CombatView& view, CombatHost& host) {
    if (const auto found = hostedTypes_.find(objectName); found != hostedTypes_.end()) return found->second.get();
    std::unique_ptr<const HostedType> result;
    if (const vrx::BigfileSet* archive = view.script.archive()) {
        try {
            if (std::optional<ObjectRef> object = loadObjectDrm(*archive, objectName)) {
                std::vector<HostedClip> clips;
                if (std::optional<HostedType> type = readHostedType(*object, clips)) {
                    if (const physics::ObjectPhysics* model = host.objectModels().objectPhysics(objectName))
                        if (const std::optional<float> r = holdRadiusOf(*model)) type->holdRadius = *r;
                    if (AnimLibrary* library = host.clipLibrary())
                        for (const HostedClip& clip : clips) addRoleClip(*library, object->drm, clip);
                    result = std::make_unique<const HostedType>(std::move(*type));
                }
            }
        } catch (const vrx::FormatError& e) {
            host.warn(objectName + ": " + e.what());
            result.reset();
        }
    }
    return hostedTypes_.emplace(objectName, std::move(result)).first->second.get();
}

} // namespace qz::game
