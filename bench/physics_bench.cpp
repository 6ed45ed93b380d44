// Physics scene step at two sizes (scale 1 and 10): per scale 30 parts of
// jointed objects (hinges and sliders, every third pair linked, half of them
// driven), 20 hinge-driven bodies with motors, 10 terrain units and 20 loose
// bodies resting on them.
// - SceneStep: what the world does every tick, the multibody
//   synchronisation and Scene::step;
// - SceneStep_baseline: the Bullet update alone on the same scene's world,
//   so the ratio is the cost of the scene's own work around it.
#include "collision/CollisionMesh.h"
#include "physics/Scene.h"

#include "support/CollisionMeshes.h"
#include "support/PhysicsScene.h"

#include <benchmark/benchmark.h>
#include <glm/gtc/matrix_transform.hpp>

#include <memory>
#include <vector>

namespace {

using namespace qz;
using namespace qz::physics;

constexpr float kDt = 1.0f / 60.0f;

class BusyWorld {
public:
    explicit BusyWorld(int scale) {
        for (int u = 0; u < 10 * scale; ++u) {
            const glm::vec3 offset(float(u % 10) * 700.0f, float(u / 10) * 700.0f, 0.0f);
            terrains_.push_back(std::make_unique<collision::CollisionMesh>(testkit::randomTerrain(uint32_t(u + 1), 16, 16, 40.0f)));
            terrains_.back()->buildBih();
            units_.push_back({"unit" + std::to_string(u), terrains_.back().get(), offset});
            for (int k = 0; k < 2; ++k)
                SceneTestAccess::addProbe(scene_, {.name = "l" + std::to_string(2 * u + k),
                                                   .position = offset + glm::vec3(300 + 60 * k, 300, 120),
                                                   .radius = 15.0f});
        }
        scene_.setUnitMeshes(units_);
        MassProperties mass;
        mass.mass = 3.0f;
        mass.centreOfMass = {0, 0, -100};
        mass.inertia = glm::mat3(900.0f);
        for (int h = 0; h < 20 * scale; ++h) {
            const int body = scene_.addHingeBody(mass, glm::translate(glm::mat4(1.0f), glm::vec3(float(h) * 50.0f, -900, 400)));
            const int joint = scene_.addHingeJoint(body, glm::vec3(0), glm::vec3(1, 0, 0));
            HingeJointDesc& desc = scene_.hingeJoints()[size_t(joint)];
            desc.limitMin = -1.0f;
            desc.limitMax = 1.0f;
            desc.motorEnabled = true;
            desc.motorMaxTorque = 1e9f;
            desc.motorTarget = 0.5f;
        }
        requests_.resize(size_t(30 * scale));
        for (size_t p = 0; p < requests_.size(); ++p) {
            MultibodyPartRequest& r = requests_[p];
            r.isHinge = p % 2 == 0;
            r.mass = 5.0f;
            r.axisInertia = 5.0f * 2000.0f;
            r.axis = r.isHinge ? glm::vec3(0, 1, 0) : glm::vec3(0, 0, 1);
            r.centreOffset = r.isHinge ? glm::vec3(0, 0, 40) : glm::vec3(0);
            r.pivot = {float(p) * 60.0f, -1500, 200};
            r.hasLimits = !r.isHinge;
            r.limitMin = -50.0f;
            r.limitMax = 50.0f;
            parts_.push_back({uint64_t(p + 1), &r});
            if (p % 6 == 1) links_.push_back({uint64_t(p), uint64_t(p + 1), 20.0f});
        }
    }

    void tick() {
        for (size_t p = 0; p < requests_.size(); p += 2) {
            requests_[p].driveSpeed = (tick_ / 60) % 2 ? 0.05f : -0.05f;
            requests_[p].driveMaxForce = 1000.0f;
        }
        ++tick_;
        scene_.syncMultibodies(parts_, links_);
        scene_.step(kDt);
    }

    Scene& scene() { return scene_; }

private:
    std::vector<std::unique_ptr<collision::CollisionMesh>> terrains_;
    std::vector<UnitMeshRequest> units_;
    std::vector<MultibodyPartRequest> requests_;
    std::vector<std::pair<uint64_t, MultibodyPartRequest*>> parts_;
    std::vector<MultibodyLinkRequest> links_;
    int tick_ = 0;
    Scene scene_;
};

void BM_PhysicsSceneStep(benchmark::State& state) {
    BusyWorld world(int(state.range(0)));
    world.tick(); // builds the static bodies
    for (auto _ : state) world.tick();
}

void BM_PhysicsSceneStep_baseline(benchmark::State& state) {
    BusyWorld world(int(state.range(0)));
    world.tick();
    btDiscreteDynamicsWorld& bullet = *SceneTestAccess::impl(world.scene()).bullet_.world;
    for (auto _ : state) bullet.stepSimulation(kDt, 0);
}

} // namespace

BENCHMARK(BM_PhysicsSceneStep)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhysicsSceneStep_baseline)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);
