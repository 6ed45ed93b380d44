// Saved physics states: restoring any byte string never throws, the scene
// rebuilt with the same objects steps on, and what it then saves restores,
// applies and saves again to the same bytes.
#include "Check.h"
#include "physics/Scene.h"

#include "support/physics/PhysicsWorld.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

#define require(holds) qz::fuzz::checkThat(holds, #holds)

/// The same scene as the seeds' saves: every body set after ten ticks.
void rebuild(qz::physics::PhysicsWorld& world, qz::physics::Scene& scene) {
    qz::physics::PhysicsWorld::addHinges(scene);
    world.sync(scene, 10);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qz::physics::PhysicsWorld world;
    qz::physics::Scene scene;
    rebuild(world, scene);
    (void)scene.restoreState(std::string_view(reinterpret_cast<const char*>(data), size));
    rebuild(world, scene);
    scene.step(1.0f / 60.0f);

    const std::string saved = scene.saveState();
    require(scene.restoreState(saved));
    rebuild(world, scene);
    scene.step(0.0f);
    require(scene.saveState() == saved);
    return 0;
}
