// The player's water queries: the volume at the feet, wading, the entry
// into water, the swimming body's sweep and the step out onto ground.
#include "game/world/player/Player.h"

#include "collision/CollisionMesh.h"
#include "game/world/player/Heading.h"
#include "game/world/unit/WaterVolume.h"

#include <glm/geometric.hpp>

namespace qz::game {
namespace ps = player_state;
namespace {

constexpr uint8_t kWaterKind = 10;
constexpr glm::vec3 kDown{0.0f, 0.0f, -1.0f};

} // namespace

float Player::waterSurfaceAt(const formats::MarkupItem& volume, glm::vec2 xy) const {
    // The volume's top is the sixth value of its data: its second point's z.
    return volume.points[1].z + WaterVolume::waveHeight(volume, xy, worldTime);
}

int Player::findWaterVolume(glm::vec2 xy, float z) const {
    if (!collision) return -1;
    const glm::vec2 margin(tuning.waterProbeMarginX, tuning.waterProbeMarginY);
    int found = -1;
    for (size_t i = 0; i < collision->markups.size(); ++i) {
        const formats::MarkupItem& item = collision->markups[i];
        if (item.kind != kWaterKind || !item.contains(xy, z + tuning.waterProbeLift, margin, tuning.waterProbeMarginZ))
            continue;
        if (found < 0 || item.points[1].z > collision->markups[size_t(found)].points[1].z) found = int(i);
    }
    return found;
}

bool Player::isWading() const {
    const glm::vec3 p = current.position;
    const formats::MarkupItem* w = waterItem(findWaterVolume(glm::vec2(p), p.z));
    if (!w || !findClip("wading_idle") || !findClip("wading_walk")) return false;
    const float depth = waterSurfaceAt(*w, glm::vec2(p)) - p.z;
    return depth >= tuning.wadeMinDepth && depth < tuning.swimDepth;
}

bool Player::enterWater() {
    PlayerState& s = current;
    const int index = findWaterVolume(glm::vec2(s.position), s.position.z);
    const formats::MarkupItem* w = waterItem(index);
    if (!w) return false;
    const float surface = waterSurfaceAt(*w, glm::vec2(s.position));
    if (s.position.z > surface) return false;
    if (s.position.z > surface - tuning.swimDepth &&
        collision->raycastDefault(glm::vec3(glm::vec2(s.position), surface), kDown, tuning.swimDepth).hit)
        return false;
    s.waterIndex = index;
    s.bodyPitch = 0.0f;
    s.attachMarkup = -1;
    if (s.state == ps::kJump || s.state == ps::kFall) {
        const bool swan = s.clip.starts_with("ng_inair_swan_stage") && findClip("swim_swan_land");
        switchTo(ps::kSwimSplash, swan ? "swim_swan_land" : "swim_jump_land", false);
    } else if (s.position.z <= surface - tuning.swimDepth) {
        s.velocity = glm::vec3(0.0f);
        switchTo(ps::kSwimUnder, "swim_submerged_idle", true);
    } else {
        s.velocity = glm::vec3(0.0f);
        switchTo(ps::kSurfacing, "swim_sub_up", true);
    }
    return true;
}

glm::vec3 Player::sweepInWater(glm::vec2 xy, float z, glm::vec2 motion, float verticalMotion) const {
    glm::vec3 p(xy, z);
    glm::vec3 m(motion, verticalMotion);
    const float r = tuning.swimRadius;
    for (int sweeps = 0; sweeps < 4 && glm::dot(m, m) > 1e-8f; ++sweeps) {
        collision::CollisionHit hit;
        if (collision) hit = collision->sweepCapsuleDefault(p, p, r, m);
        if (!hit.hit || (hit.distance == 0.0f && glm::dot(m, hit.normal) >= 0.0f)) {
            p += m;
            break;
        }
        const glm::vec3 n = hit.normal;
        p += hit.distance * m + n;
        m *= 1.0f - hit.distance;
        m -= std::min(0.0f, glm::dot(m, n)) * n;
    }
    if (const std::optional<float> level = waterSurfaceZ()) p.z = std::min(p.z, *level);
    return p;
}

void Player::stepOutOfWater(float groundZ) {
    PlayerState& s = current;
    s.waterIndex = -1;
    s.bodyPitch = 0.0f;
    s.velocity = glm::vec3(0.0f);
    s.position.z = groundZ;
    s.fallStartZ = groundZ;
    switchTo(ps::kIdle, "ng_idle", true);
    if (isWading() && findClip("swim_to_wade")) switchTo(ps::kLand, "swim_to_wade", false);
}

} // namespace qz::game
