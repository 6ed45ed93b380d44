// Outfits: every section file either fails (FormatError, or the missing
// skeleton's runtime_error) and leaves the library as it was, or gives
// members that agree with the skeleton: hair bones, hair parents and links
// inside their lists, one rest position per bone, ragdoll bones inside.
#include "Check.h"
#include "DrmInput.h"
#include "game/anim/AnimLibrary.h"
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
    return 0;
}
