// Motorcycle descriptions: every section file is refused with FormatError or
// gives a description with wheels, a finite torque curve over its peak and a
// vehicle description that points at its own model.
#include "Check.h"
#include "game/vehicle/BikeDescription.h"
#include "vrx/FormatError.h"

#include <cmath>
#include <vector>

namespace {

#define require(holds) qz::fuzz::checkThat(holds, #holds)

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const qz::vrx::Drm drm = qz::vrx::parseDrm(std::vector<uint8_t>(data, data + size));
        const qz::game::BikeDescription b = qz::game::loadBikePhysics(drm);
        require(!b.wheels.empty() && b.wheels.size() <= 4);
        require(b.vehicle.wheels.size() == b.wheels.size());
        require(b.physicsModel && b.vehicle.physics == b.physicsModel.get());
        require(b.vehicle.torqueCurve.size() == 19);
        for (const float t : b.vehicle.torqueCurve) require(!(t > 1.0f));
        require(b.vehicle.maxTorque > 0.0f);
    } catch (const qz::vrx::FormatError&) {
    }
    return 0;
}
