#include "game/camera/CameraProfile.h"

#include "base/Angles.h"
#include "game/playerstate/PlayerStateKind.h"

#include <array>

namespace qz::game {
namespace {

namespace ps = player_state;

constexpr float k55 = 0.9599311f;

CameraProfileChoice row(int32_t id, float y, float z, float lat, float fwd, float vert, float yawRange,
                                  float pitchMin, float pitchMax, float distance, CameraSweep sweep, bool rangeRay,
                                  int32_t yawBehaviour, int32_t pitchBehaviour) {
    return {id, {{0.0f, y, z}, lat, fwd, vert, yawRange, pitchMin, pitchMax}, distance, sweep, rangeRay,
            yawBehaviour, pitchBehaviour};
}

constexpr auto kFull = CameraSweep::Full;
constexpr auto kSphere = CameraSweep::Sphere;

const CameraProfileChoice kAim = row(23, 0, 158.03f, 126.42f, 3.16f, 252.84f, kPi, -1.2f, 0.7f, 632.11f, kFull, false, 11, -1);
const CameraProfileChoice kHang = row(11, 63.21f, 316.06f, 3.16f, 126.42f, 252.84f, kHalfPi, -k55, k55, 1896.3f, kSphere, false, 15, -1);
const CameraProfileChoice kClimb = row(4, 0, 79.01f, 3.16f, 126.42f, 252.84f, kHalfPi, -k55, k55, 1264.22f, kSphere, false, 15, -1);
const CameraProfileChoice kSurface = row(20, 0, 142.23f, 3.16f, 126.42f, 252.84f, kPi, -1.2217305f, -0.17453292f, 1264.22f, kFull, false, 11, -1);
const CameraProfileChoice kUnder = row(19, 0, 0, 0, 0, 0, kPi, -1.4835298f, 1.3089969f, 1264.22f, kFull, false, 11, -1);
const CameraProfileChoice kBeam = row(3, 0, 142.23f, 3.16f, 126.42f, 252.84f, kPi, -1.2f, 0.7f, 1264.22f, kSphere, true, 6, -1);
const CameraProfileChoice kPole = row(9, 0, 142.23f, 3.16f, 126.42f, 252.84f, kPi, -1.2f, 0.7f, 1264.22f, kSphere, false, 4, -1);
const CameraProfileChoice kLadder = row(10, 0, 142.23f, 3.16f, 126.42f, 252.84f, kHalfPi, -k55, k55, 1896.3f, kSphere, false, 11, 16);
const CameraProfileChoice kPerch = row(16, 0, 142.23f, 3.16f, 126.42f, 252.84f, kPi, -1.2f, 0.7f, 1264.22f, kSphere, false, 5, 17);
const CameraProfileChoice kPillar = row(17, 0, 142.23f, 3.16f, 126.42f, 252.84f, kPi, -k55, k55, 1264.22f, kSphere, false, 1, 16);
const CameraProfileChoice kDefault = row(1, 0, 142.23f, 3.16f, 126.42f, 252.84f, kPi, -1.2f, 0.7f, 1264.22f, kFull, true, 11, 4);

} // namespace

const CameraProfileChoice& cameraProfileFor(int playerState, bool manualAim) {
    if (manualAim) return kAim;
    switch (playerState) {
    case ps::kHang:
    case ps::kShimmy:
    case ps::kClimbUp:
    case ps::kDropToHang:
        return kHang;
    case ps::kClimb: return kClimb;
    case ps::kSwimSplash:
    case ps::kSwimTread:
    case ps::kSwimSurface:
        return kSurface;
    case ps::kSwimDive:
    case ps::kSwimUnder:
    case ps::kSurfacing:
    case ps::kSwimDodge:
        return kUnder;
    case ps::kBeam: return kBeam;
    case ps::kPoleHang: return kPole;
    case ps::kLadder: return kLadder;
    case ps::kPerch: return kPerch;
    case ps::kPillar: return kPillar;
    default: return kDefault;
    }
}

CameraProfile blendProfiles(const CameraProfile& from, const CameraProfile& to, float a, float b) {
    const auto mix = [](float x, float y, float w) { return (1.0f - w) * x + w * y; };
    CameraProfile p;
    p.focusOffset = (1.0f - a) * from.focusOffset + a * to.focusOffset;
    p.lagLateral = mix(from.lagLateral, to.lagLateral, a);
    p.lagForward = mix(from.lagForward, to.lagForward, a);
    p.lagVertical = mix(from.lagVertical, to.lagVertical, a);
    p.yawRange = mix(from.yawRange, to.yawRange, b);
    p.pitchMin = mix(from.pitchMin, to.pitchMin, b);
    p.pitchMax = mix(from.pitchMax, to.pitchMax, b);
    return p;
}

} // namespace qz::game
