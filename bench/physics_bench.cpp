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
#include "physics/model/Ragdoll.h"

#include "support/collision/CollisionMeshes.h"
#include "support/physics/PhysicsScene.h"
#include "support/physics/PhysicsWorld.h"

#include <benchmark/benchmark.h>
#include <glm/gtc/matrix_transform.hpp>

#include <array>
#include <memory>
#include <string>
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
        for (int h = 0; h < 20 * scale; ++h) {
            // The joint list grows with each pendulum: index it only afterwards.
            const int joint = addPendulum(scene_, {float(h) * 50.0f, -900, 400});
            HingeJointDesc& desc = scene_.hingeJoints()[size_t(joint)];
            desc.limitMin = -1.0f;
            desc.limitMax = 1.0f;
            desc.motorTarget = 0.5f;
        }
        requests_.resize(size_t(30 * scale));
        for (size_t p = 0; p < requests_.size(); ++p) {
            MultibodyPartRequest& r = requests_[p];
            r.hinge = p % 2 == 0;
            r.mass = 5.0f;
            r.inertia = 5.0f * 2000.0f;
            r.axis = r.hinge ? glm::vec3(0, 1, 0) : glm::vec3(0, 0, 1);
            r.lever = r.hinge ? glm::vec3(0, 0, 40) : glm::vec3(0);
            r.pivot = {float(p) * 60.0f, -1500, 200};
            r.limited = !r.hinge;
            r.lower = -50.0f;
            r.upper = 50.0f;
            parts_.push_back({uint64_t(p + 1), &r});
            if (p % 6 == 1) links_.push_back({uint64_t(p), uint64_t(p + 1), 20.0f});
        }
    }

    void tick() {
        for (size_t p = 0; p < requests_.size(); p += 2) {
            requests_[p].push = (tick_ / 60) % 2 ? 0.05f : -0.05f;
            requests_[p].pushForce = 1000.0f;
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

// The dynamic sets: 200 loose pieces in stacks on a floor, 4 ragdolls of
// ten bones and a motorcycle, handed in every tick as the objects code does.
// - PhysicsDynamicSets: the three synchronisations and Scene::step;
// - PhysicsDynamicSets_baseline: the Bullet update alone on the same bodies.
class DynamicSets {
public:
    DynamicSets()
        : floor_(testkit::meshOf({{glm::vec3(-5000, -5000, 0), glm::vec3(5000, -5000, 0), glm::vec3(5000, 5000, 0)},
                                  {glm::vec3(-5000, -5000, 0), glm::vec3(5000, 5000, 0), glm::vec3(-5000, 5000, 0)}})),
          crate_(testkit::boxModel({30, 30, 30}, 5, {0, 0, 15})), frame_(testkit::boxModel({40, 200, 40}, 200, {0, 0, 60})) {
        for (uint32_t k = 0; k < 200; ++k) {
            PieceRequest r;
            r.key = k + 1;
            r.model = &crate_;
            r.transform = glm::translate(glm::mat4(1.0f), glm::vec3(float(k % 10) * 80.0f, float(k / 50) * 80.0f,
                                                                    float((k / 10) % 5) * 32.0f + 1.0f));
            pieces_.push_back(r);
        }
        doll_.totalMass = 70;
        for (int b = 0; b < 10; ++b) {
            RagdollBone bone;
            bone.startBone = b;
            bone.endBone = b + 1;
            bone.parent = b - 1;
            bone.massPercent = 10;
            bone.radius = 6;
            bone.jointKind = b == 0 ? 0 : 1 + b % 3;
            bone.limits = {-20, 20, -30, 30, 40};
            doll_.bones.push_back(bone);
        }
        for (int d = 0; d < 4; ++d) {
            auto& joints = joints_[size_t(d)];
            auto& matrices = matrices_[size_t(d)];
            for (int j = 0; j <= 10; ++j) joints.push_back(glm::vec3(-600.0f - 200.0f * float(d), 0, 20.0f + 25.0f * float(j)));
            for (int b = 0; b < 10; ++b) matrices.push_back(glm::translate(glm::mat4(1.0f), joints[size_t(b)]));
            RagdollRequest r;
            r.key = d + 1;
            r.desc = &doll_;
            r.jointPositions = joints.data();
            r.jointCount = joints.size();
            r.boneMatrices = matrices.data();
            r.boneMatrixCount = matrices.size();
            ragdolls_.push_back(r);
        }
        bike_ = bikeDesc(frame_);
        vehicle_.key = 1;
        vehicle_.desc = &bike_;
        vehicle_.transform = glm::translate(glm::mat4(1.0f), glm::vec3(0, -1500, 20));
        vehicle_.drive.throttle = 0.5f;
        const UnitMeshRequest units[] = {{"floor", &floor_, {0, 0, 0}}};
        scene_.setUnitMeshes(units);
    }

    void tick() {
        scene_.syncBreakablePieces(pieces_);
        scene_.syncRagdolls(ragdolls_);
        scene_.syncVehicles({&vehicle_, 1});
        scene_.step(kDt);
    }

    Scene& scene() { return scene_; }

private:
    collision::CollisionMesh floor_;
    ObjectPhysics crate_, frame_;
    std::vector<PieceRequest> pieces_;
    RagdollDesc doll_;
    std::array<std::vector<glm::vec3>, 4> joints_;
    std::array<std::vector<glm::mat4>, 4> matrices_;
    std::vector<RagdollRequest> ragdolls_;
    VehicleDesc bike_;
    VehicleRequest vehicle_;
    Scene scene_;
};

void BM_PhysicsDynamicSets(benchmark::State& state) {
    DynamicSets world;
    world.tick();
    for (auto _ : state) world.tick();
}

void BM_PhysicsDynamicSets_baseline(benchmark::State& state) {
    DynamicSets world;
    world.tick();
    btDiscreteDynamicsWorld& bullet = *SceneTestAccess::impl(world.scene()).bullet_.world;
    for (auto _ : state) bullet.stepSimulation(kDt, 0);
}

// A saved game's round trip for N loose pieces (and a floor): saveState,
// restoreState, the pieces handed in again and step(0), which applies the
// recording.
// - PhysicsStateRoundTrip: that cycle;
// - PhysicsStateRoundTrip_baseline: what a load costs without a saved
//   state, the pieces torn down, handed in again and step(0); the ratio is
//   the price of saving and applying the state.
class Pieces {
public:
    explicit Pieces(int count) : crate_(testkit::boxModel({20, 20, 20}, 5, {0, 0, 10})) {
        for (int k = 0; k < count; ++k) {
            PieceRequest r;
            r.key = uint32_t(k + 1);
            r.model = &crate_;
            r.transform = glm::translate(glm::mat4(1.0f), glm::vec3(float(k % 64) * 40.0f, float(k / 64) * 40.0f, 1.0f));
            requests_.push_back(r);
        }
        scene_.syncBreakablePieces(requests_);
        for (int i = 0; i < 3; ++i) scene_.step(kDt);
    }

    void sync() { scene_.syncBreakablePieces(requests_); }
    Scene& scene() { return scene_; }

private:
    ObjectPhysics crate_;
    std::vector<PieceRequest> requests_;
    Scene scene_;
};

void BM_PhysicsStateRoundTrip(benchmark::State& state) {
    Pieces pieces(int(state.range(0)));
    for (auto _ : state) {
        const std::string saved = pieces.scene().saveState();
        pieces.scene().restoreState(saved);
        pieces.sync();
        pieces.scene().step(0.0f);
    }
}

void BM_PhysicsStateRoundTrip_baseline(benchmark::State& state) {
    Pieces pieces(int(state.range(0)));
    for (auto _ : state) {
        pieces.scene().syncBreakablePieces({});
        pieces.sync();
        pieces.scene().step(0.0f);
    }
}

} // namespace

BENCHMARK(BM_PhysicsSceneStep)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhysicsSceneStep_baseline)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhysicsDynamicSets)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhysicsDynamicSets_baseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhysicsStateRoundTrip)->Arg(100)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhysicsStateRoundTrip_baseline)->Arg(100)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond);
