#include "game/anim/ObjectTuning.h"

#include <algorithm>
#include <cmath>

namespace qz::game {

namespace {

constexpr float kFramesPerSecond = 30.0f;

} // namespace

std::optional<GrappleTuning> grappleTuningFrom(const ObjectRef& grapple) {
    const SectionFields r = grapple.recordFields();
    const std::optional<float> a = r.f32(256), b = r.f32(260), c = r.f32(264);
    const std::optional<int32_t> n = r.i32(268);
    const std::optional<uint32_t> w = r.u32(180);
    if (!a || !b || !c || !n || !w) return std::nullopt;
    if (!(*a > 0.0f) || !(*c > 0.0f) || !(*c <= *b) || *n <= 0) return std::nullopt;
    GrappleTuning t;
    t.grappleRange = *a;
    t.grappleMaxRope = *b;
    t.grappleMinRope = *c;
    t.grappleSegments = std::min(*n, 8);
    t.grappleMarker = int32_t((*w >> 8) & 0xFF);
    return t;
}

std::optional<PlayerObjectTuning> playerObjectTuningFrom(const ObjectRef& player) {
    const SectionFields r = player.recordFields();
    const std::optional<float> scale = r.f32(720), drain = r.f32(724), modeDrain = r.f32(728);
    const std::optional<float> slow = r.f32(796), headShot = r.f32(712), ease = r.f32(716);
    const std::optional<uint16_t> limit = r.u16(646);
    if (!scale || !drain || !modeDrain || !slow || !headShot || !ease || !limit) return std::nullopt;
    if (!(*scale > 0.0f)) return std::nullopt;
    PlayerObjectTuning t;
    t.adrenalineScale = *scale;
    t.adrenalineDrain = *drain;
    t.adrenalineModeDrain = *modeDrain;
    t.combatValues = {*slow, *headShot, std::round(*ease) / kFramesPerSecond, float(*limit) / kFramesPerSecond};
    return t;
}

std::optional<GrenadeTuning> grenadeTuningFrom(const ObjectRef& thrower, const ObjectRef& projectile) {
    const SectionFields t = thrower.recordFields();
    const SectionFields p = projectile.recordFields();
    const std::optional<int16_t> carried0 = t.i16(230), carried1 = t.i16(228), carried2 = t.i16(226);
    const std::optional<int16_t> throwFrames = t.i16(234);
    const std::optional<float> speed = t.f32(268), gravity = t.f32(272), nearest = t.f32(308), farthest = t.f32(312);
    const std::optional<int32_t> kind = p.i32(68), fuse = p.i32(128);
    const std::optional<float> centreDamage = p.f32(72), radius = p.f32(76), edgeDamage = p.f32(80);
    const std::optional<float> centrePush = p.f32(88), edgePush = p.f32(92);
    if (!carried0 || !carried1 || !carried2 || !throwFrames || !speed || !gravity || !nearest || !farthest || !kind ||
        !fuse || !centreDamage || !radius || !edgeDamage || !centrePush || !edgePush)
        return std::nullopt;
    if (*kind != 2) return std::nullopt;
    GrenadeTuning g;
    g.maxCarried = {*carried0, *carried1, *carried2};
    g.throwTime = float(*throwFrames) / kFramesPerSecond;
    g.launchSpeed = *speed;
    g.gravity = *gravity;
    g.minThrowDistance = *nearest;
    g.maxThrowDistance = *farthest;
    g.centreDamage = *centreDamage;
    g.blastRadius = *radius;
    g.edgeDamage = *edgeDamage;
    g.centrePush = *centrePush;
    g.edgePush = *edgePush;
    g.fuse = float(*fuse) / kFramesPerSecond;
    return g;
}

std::optional<GeneralBankTuning> generalBankTuningFrom(const ObjectRef& bank) {
    const std::optional<vrx::Pointer> table = bank.recordFields().pointer(36);
    if (!table || table->section >= bank.drm.sections.size()) return std::nullopt;
    const SectionFields t(bank.drm, table->section, table->offset);
    GeneralBankTuning g;
    for (size_t j = 0; j < 3; ++j) {
        const std::optional<float> x = t.f32(8 + 24 * j), y = t.f32(20 + 24 * j);
        if (!x || !y || !(*x > 0.0f) || !(*y > 0.0f)) return std::nullopt;
        g.healthFactors[j] = *x;
        g.badAttachTimes[j] = *y / kFramesPerSecond;
    }
    return g;
}

} // namespace qz::game
