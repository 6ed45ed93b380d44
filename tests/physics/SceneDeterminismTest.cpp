// The same inputs give bit-identical scenes: in two scenes of one process,
// stepped in turn, and in two processes (the test runs itself again); for
// the static and jointed bodies and for every dynamic body set.
#include "collision/CollisionMesh.h"
#include "physics/Scene.h"

#include "support/collision/CollisionMeshes.h"
#include "support/physics/PhysicsScene.h"
#include "support/physics/PhysicsWorld.h"

#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

extern char** environ;

namespace qz::physics {
namespace {

using Access = SceneTestAccess;

constexpr const char* kDigestFileVariable = "QZ_PHYSICS_DIGEST_FILE";

/// A scene with a bit of everything: a floor unit, a moving collision piece,
/// the player walking, a pile of loose bodies, a motor-driven pendulum and
/// two linked jointed parts, stepped for two seconds.
class BusyScene {
public:
    BusyScene()
        : floor_(testkit::meshOf({{glm::vec3(-800, -800, 0), glm::vec3(800, -800, 0), glm::vec3(800, 800, 0)},
                                  {glm::vec3(-800, -800, 0), glm::vec3(800, 800, 0), glm::vec3(-800, 800, 0)}})),
          paddle_(std::make_shared<collision::CollisionMesh>(
              testkit::meshOf({{glm::vec3(-60, -10, 0), glm::vec3(60, -10, 0), glm::vec3(60, 10, 40)},
                               {glm::vec3(-60, -10, 0), glm::vec3(60, 10, 40), glm::vec3(-60, 10, 40)}}))) {
        const UnitMeshRequest units[] = {{"floor", &floor_, {0, 0, 0}}};
        scene_.setUnitMeshes(units);
        for (int i = 0; i < 16; ++i) {
            ProbeBody probe{.name = "l" + std::to_string(i),
                            .position = {float(i % 4) * 23.0f - 30.0f, float(i / 4) * 21.0f - 30.0f, 40.0f + 25.0f * i},
                            .radius = 9.0f + float(i % 3),
                            .linearDamping = 0.05f,
                            .angularDamping = 0.05f};
            if (i % 2) probe.halfExtents = glm::vec3(8.0f, 10.0f, 6.0f + float(i % 5));
            Access::addProbe(scene_, probe);
        }
        scene_.setJointValue(addPendulum(scene_, {300, 0, 400}), -0.3f);

        // The wheel and the gate of the kit's world, linked by their joints.
        const PhysicsWorld world;
        wheel_ = world.wheel;
        gate_ = world.gate;
    }

    void run(int steps) {
        for (int i = 0; i < steps; ++i) step(i);
    }

    void step(int i) {
        if (i % 20 < 10) {
            wheel_.push = 0.05f;
            wheel_.pushForce = 500.0f;
        }
        scene_.syncMultibodies({{1, &wheel_}, {2, &gate_}}, {{1, 2, 15.0f}});
        const collision::CollisionPiece pieces[] = {
            {1, paddle_, glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, 5)), 0.05f * float(i), glm::vec3(0, 0, 1))}};
        scene_.syncCollisionPieces(pieces);
        const Actor actor{{-200.0f + 3.0f * float(i), 40.0f, 0.0f}, 20.0f, 150.0f, 80.0f};
        scene_.setActor(&actor);
        scene_.step(1.0f / 60.0f);
    }

    /// The bodies, then what the objects code read back.
    std::string digest() const {
        std::string out = Access::digest(scene_);
        const auto put = [&out](const void* data, size_t size) { out.append(static_cast<const char*>(data), size); };
        for (const HingeBodyState& body : scene_.hingeBodies()) {
            put(&body.position, sizeof body.position);
            put(&body.rotation, sizeof body.rotation);
            put(&body.linearVelocity, sizeof body.linearVelocity);
            put(&body.angularVelocity, sizeof body.angularVelocity);
        }
        for (const MultibodyPartRequest* r : {&wheel_, &gate_}) {
            put(&r->amount, sizeof r->amount);
            put(&r->velocity, sizeof r->velocity);
        }
        return out;
    }

private:
    collision::CollisionMesh floor_;
    std::shared_ptr<collision::CollisionMesh> paddle_;
    MultibodyPartRequest wheel_, gate_;
    Scene scene_;
};

/// Every body set of the scene (loose and hinged pieces in a pond, a bike
/// under throttle, a ragdoll, a lift, linked parts): two seconds.
struct EverySetScene {
    PhysicsWorld world;
    Scene scene;

    EverySetScene() {
        WaterVolume pond;
        pond.centre = {60, 0, 0};
        pond.halfLength = pond.halfWidth = 150;
        pond.halfHeight = 200;
        pond.surfaceHeight = 80;
        world.water = {pond};
        world.drive.throttle = 0.6f;
        world.drive.steer = 0.2f;
        PhysicsWorld::addHinges(scene);
    }

    std::string digest() const { return Access::digest(scene) + scene.saveState(); }
};

std::string busySceneDigest() {
    BusyScene scene;
    scene.run(120);
    return scene.digest();
}

/// What the other process compares: both scenes after two seconds.
std::string busyDigest() {
    EverySetScene sets;
    sets.world.run(sets.scene, 0, 120);
    return busySceneDigest() + sets.digest();
}

TEST(SceneDeterminism, TwoScenesSteppedInTurnAreBitIdentical) {
    BusyScene first, second;
    for (int i = 0; i < 120; ++i) {
        first.step(i);
        second.step(i);
        if (i % 30 == 29) {
            ASSERT_EQ(first.digest(), second.digest()) << "after step " << i;
        }
    }
    // Something did happen: the bodies moved from where they started.
    BusyScene fresh;
    EXPECT_NE(first.digest(), fresh.digest());
    EXPECT_EQ(first.digest(), busySceneDigest());
}

TEST(SceneDeterminism, EveryBodySetStepsAlikeInTwoScenes) {
    EverySetScene first, second;
    for (int i = 0; i < 120; ++i) {
        first.world.run(first.scene, i, 1);
        second.world.run(second.scene, i, 1);
        if (i % 30 == 29) {
            ASSERT_EQ(first.digest(), second.digest()) << "after step " << i;
        }
    }
    EXPECT_NE(first.digest(), EverySetScene().digest());
}

/// Run by the test below in a process of its own; skipped otherwise.
TEST(SceneDeterminism, WritesTheDigestForAnotherProcess) {
    const char* path = std::getenv(kDigestFileVariable);
    if (!path) {
        GTEST_SKIP() << "runs inside TwoProcessesAgree";
    }
    std::ofstream(path, std::ios::binary) << busyDigest();
}

TEST(SceneDeterminism, TwoProcessesAgree) {
    const std::string path = testing::TempDir() + "qz_physics_digest_" + std::to_string(getpid());
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, kDigestFileVariable, std::strlen(kDigestFileVariable)) != 0) environment.emplace_back(*e);
    environment.push_back(std::string(kDigestFileVariable) + "=" + path);
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = "/proc/self/exe", filter = "--gtest_filter=SceneDeterminism.WritesTheDigestForAnotherProcess";
    char* argv[] = {program.data(), filter.data(), nullptr};

    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv, envp.data()), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    std::ifstream in(path, std::ios::binary);
    std::stringstream theirs;
    theirs << in.rdbuf();
    std::remove(path.c_str());
    const std::string ours = busyDigest();
    ASSERT_FALSE(ours.empty());
    EXPECT_EQ(theirs.str(), ours);
}

} // namespace
} // namespace qz::physics
