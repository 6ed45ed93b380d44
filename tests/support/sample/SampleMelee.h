#pragma once

#include "support/anim/GameObject.h"
#include "support/level/LevelUnitGeneral.h"
#include "support/sample/SampleInstall.h"

#include <glm/vec3.hpp>

#include <array>
#include <string>

namespace qz::testkit {

/// The melee objects of the sample range: "hx_crate", a carryable (hosted)
/// object, and "hx_urn", a kickable uber object.
namespace sample {
/// The crate: a 40-unit box (its hold radius 20), the 0xB00B record with
/// the eight throw values, and four role clips of 20 frames with their
/// events: "hosted_pickup" attaches at frame 6 (event 78), "hosted_putdown"
/// releases at 6 (79), "hosted_throw" at 8 (83), "hosted_melee" hits from
/// 4 (14) to 10 (13). The player clips are "hosted:" + the animation index.
inline constexpr unsigned kHxCrateId = 1040;
inline constexpr const char* kHxCrateName = "hx_crate";
inline constexpr int32_t kHxCrateUid = 1040;
inline constexpr glm::vec3 kHxCrateAt{-1500.0f, 1500.0f, 0.0f};
inline constexpr float kHxCrateSize = 40.0f;
inline constexpr uint16_t kHxCratePickupClip = 1041;
inline constexpr uint16_t kHxCratePutDownClip = 1042;
inline constexpr uint16_t kHxCrateThrowClip = 1043;
inline constexpr uint16_t kHxCrateMeleeClip = 1044;
inline constexpr uint16_t kHxCrateClipFrames = 20;
inline constexpr uint16_t kHxCrateAttachFrame = 6;
inline constexpr uint16_t kHxCrateReleaseFrame = 6;
inline constexpr uint16_t kHxCrateThrowFrame = 8;
inline constexpr uint16_t kHxCrateHitStart = 4;
inline constexpr uint16_t kHxCrateHitEnd = 10;
/// throwRange, throwAimDistance, throwNearSpeed, throwFarSpeed and the
/// same four at a target (units, units per frame).
inline constexpr std::array<float, 8> kHxCrateThrow{632.111f, 2528.45f, 40.0f, 53.7295f,
                                                  800.0f,   2528.45f, 30.0f, 50.0f};
/// The urn: an uber object of one damageable section on a 60 x 60 x 100
/// box; state 0 goes to state 1 on an impact faster than 80 (trigger kind 7).
inline constexpr unsigned kHxUrnId = 1041;
inline constexpr const char* kHxUrnName = "hx_urn";
inline constexpr int32_t kHxUrnUid = 1041;
inline constexpr glm::vec3 kHxUrnAt{-1500.0f, -1500.0f, 0.0f};
inline constexpr uint32_t kHxUrnImpactSpeed = 80;
} // namespace sample

/// The crate's object file.
GameObjectFile crateObject();
/// The urn's object file.
DrmFile urnFile();

/// The range's melee objects: their intros (the crate a "portablebase",
/// the urn an "uberobjectbase") and the script classes they need.
void addMeleeIntros(LevelUnitRecord& unit);
/// Their files.
void addMeleeFiles(SampleInstall& install);

} // namespace qz::testkit
