// Fuzzes the gear loader on the flashlight's light file (the input, as
// "pc-w\g_personal_light.drm" in a private bigfile.000): it may not throw;
// it yields either no flashlight lights, with the dark-flashlight warning,
// or exactly the spot, the omni and its copy, parked far away.
#include "Check.h"
#include "ScratchDirectory.h"
#include "game/scene/Gear.h"
#include "support/archive/Archive.h"
#include "vrx/BigfileSet.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace qz;
using fuzz::check;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const testkit::TempDir& dir = fuzz::scratchDirectory();
    testkit::writeArchive(dir / "bigfile.000",
                          {{"pc-w\\g_personal_light.drm", std::vector<uint8_t>(data, data + size)}});
    const vrx::BigfileSet archives(dir.path(), 1);
    app::GearMeshes gear;
    app::StreamedScene state;
    std::vector<std::string> warnings;
    gear.load(archives, state, warnings);
    check(warnings.size() >= 2); // no grapple hook, no grenade in this install
    if (gear.lights.empty()) {
        check(warnings.front() == "pc-w\\g_personal_light.drm: no spot / omni light decoded; the flashlight is dark");
        check(state.gearLights.empty());
    } else {
        check(gear.lights.size() == 3 && gear.lights[0].kind == 1 && gear.lights[1].kind == 0);
        check(gear.lights[2].radius == 2500.0f && gear.lights[2].curve.empty());
        check(state.gearLights.size() == 3 && gear.workingLights.size() == 3);
        for (const scene::Light& light : gear.lights) check(light.position == glm::vec3(1e9f));
    }
    return 0;
}
