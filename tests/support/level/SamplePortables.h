#pragma once

#include "support/archive/Drm.h"
#include "support/physics/PhysicsModel.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <vector>

namespace qz::testkit {

/// The sample plank, a breakable laid over a pit: one hit, two pieces
/// (physics models 1 and 2, each half of a 400 x 300 x 20 board whose top
/// is its origin's height), a condition on the player standing on it
/// (0x08) starting a timed stage (kind 2, delay 30, i.e. one second), and
/// a ledge along the far edge of piece 0.
namespace plank {
inline constexpr const char* kFile = "pc-w\\sample_plank.drm";
inline constexpr const char* kName = "sample_plank";
inline constexpr unsigned kObjectId = 820;
inline constexpr float kLength = 400.0f;
inline constexpr float kWidth = 300.0f;
inline constexpr float kThickness = 20.0f;
inline constexpr int32_t kDelay = 30;
} // namespace plank

/// The sample idol, a portable ("portablebase") with a pick-up spot (kind
/// 4) around it, and the sample pedestal, an uber object whose one section
/// offers an insertion spot (kind 5) naming the idol and goes from "empty"
/// (state 0) to "filled" (state 1) on an insertion (trigger 22).
namespace idol {
inline constexpr const char* kFile = "pc-w\\sample_idol.drm";
inline constexpr const char* kName = "sample_idol";
inline constexpr unsigned kObjectId = 821;
} // namespace idol
namespace pedestal {
inline constexpr const char* kFile = "pc-w\\sample_pedestal.drm";
inline constexpr const char* kName = "sample_pedestal";
inline constexpr unsigned kObjectId = 822;
inline constexpr int kEmpty = 0;
inline constexpr int kFilled = 1;
} // namespace pedestal

/// The reach of the sample spots: an upright cylinder of this radius and
/// height (game units) around the spot's centre.
inline constexpr float kSpotRadius = 150.0f;
inline constexpr float kSpotHeight = 800.0f;

/// A one-segment model with one solid box of `size` centred at `centre`.
PhysicsModelRecord boxAt(uint32_t dtpId, glm::vec3 size, glm::vec3 centre, uint16_t mass);

DrmFile samplePlankFile();
DrmFile sampleIdolFile();
DrmFile samplePedestalFile();

/// Appends a spot set of one spot {kind, marker id 0, shape 1 (cylinder),
/// centre `centre`, kSpotRadius, kSpotHeight, object ids} to the ObjectBase
/// DTP of an uber object file and names it as the spot list of section
/// `sectionRecord` (the record's offset, slot 64).
void addSectionSpot(DrmFile& file, uint32_t sectionRecord, uint32_t kind, glm::vec3 centre,
                    std::vector<uint16_t> objectIds = {});

} // namespace qz::testkit
