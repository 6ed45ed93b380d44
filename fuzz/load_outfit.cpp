// Outfits: every section file either fails (FormatError, or the missing
// skeleton's runtime_error) and leaves the library as it was, or gives
// members that agree with the skeleton: hair bones, hair parents and links
// inside their lists, one rest position per bone, ragdoll bones inside;
// a World wearing it poses ten times without a fault.
#include "Check.h"
#include "DrmInput.h"
#include "game/anim/AnimLibrary.h"
#include "game/world/World.h"
#include "vrx/FormatError.h"

#include <stdexcept>
#include <vector>

namespace {

#define require(holds) qz::fuzz::checkThat(holds, #holds)

void check(const qz::game::AnimLibrary& lib) {
    const size_t bones = lib.skeleton.bones.size();
    require(lib.restPositions.size() == bones);
    const auto hair = int32_t(lib.hairSegments.size());
    for (const qz::game::HairSegment& s : lib.hairSegments) {
        require(s.bone >= 0 && size_t(s.bone) < bones);
        require(s.parent >= -1 && s.parent < hair);
    }
    for (const qz::game::HairLink& l : lib.hairLinks) require(l.first >= 0 && l.first < hair && l.second >= 0 && l.second < hair);
    if (lib.ragdoll)
        for (const auto& b : lib.ragdoll->bones)
            require(b.startBone >= 0 && size_t(b.startBone) < bones && b.endBone >= 0 && size_t(b.endBone) < bones);
}

/// Ten poses of a World wearing the outfit: standing, drawn, then dead.
void pose(const qz::game::AnimLibrary& lib) {
    qz::game::World world(qz::collision::CollisionMesh{}, &lib, qz::game::Spawn{}, qz::game::PlayerTuning{});
    world.combat().state().drawT = 1.0f;
    for (int i = 0; i < 10; ++i) {
        if (i == 5) world.player().current.state = qz::game::player_state::kDead;
        world.player().current.clipTime += 0.1;
        world.pose().posePlayer(i == 0, i == 0 ? 0.0f : 1.0f / 60.0f, world.poseView(), world.poseRagdoll());
        require(world.pose().playerBones().size() == lib.skeleton.bones.size());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::optional<qz::vrx::Drm> parsed = qz::fuzz::parseDrmInput(data, size);
    if (!parsed) return 0;
    qz::vrx::Drm& drm = *parsed;
    qz::game::AnimLibrary lib;
    const size_t builtInHair = lib.hairSegments.size();
    try {
        lib.loadOutfit(drm);
    } catch (const qz::vrx::FormatError&) {
        require(lib.skeleton.bones.empty() && lib.hairSegments.size() == builtInHair);
        return 0;
    } catch (const std::runtime_error&) {
        require(lib.skeleton.bones.empty());
        return 0;
    }
    check(lib);
    // A second load over the first keeps the members consistent too.
    try {
        lib.loadOutfit(drm);
    } catch (const std::exception&) {
        __builtin_trap(); // the same file loaded once already
    }
    check(lib);
    pose(lib);
    return 0;
}
