// The sample install's motorcycle as the frame loop draws it: its skinned
// model posed by poseMotorcycles over the World's bike, parked on the track
// and ridden under the physics vehicle. Its wheels are drawn on the ground
// where the World's wheels touch it, and the rider sits between them.

#include "game/scene/MeshIndices.h"
#include "game/scene/ModelScenes.h"
#include "game/scene/SceneState.h"
#include "game/world/player/Heading.h"
#include "transform/Transforms.h"

#include "SceneFixtures.h"
#include "support/game/SampleGame.h"
#include "support/sample/SampleTrack.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace qz::app {
namespace {

constexpr int kBike = testkit::sample::kTrackBikeUid;
constexpr int kFrontHub = 5, kRearHub = 8; ///< the bones each wheel is skinned on

struct Box {
    glm::vec3 lo{1e30f}, hi{-1e30f};
    void add(glm::vec3 p) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    bool empty() const { return lo.x > hi.x; }
    glm::vec3 centre() const { return 0.5f * (lo + hi); }
};

/// The bike's model drawn over the World: the world-space box of the posed
/// vertices skinned on each bone, and of all of them.
struct DrawnBike {
    std::map<unsigned, Box> bones;
    Box all;
};

struct BikeDrawn : ::testing::Test {
    testkit::SampleGame game{"sample_track"};
    std::map<std::string, scene::SceneData> models;
    scene::SceneData scene;
    std::vector<BikeMeshes> bikes{{kBike, {}}};

    void SetUp() override {
        std::vector<std::string> warnings;
        scene = loadSkinnedModel(models, testkit::SampleData::get().archives, "motorcycle", warnings);
        ASSERT_TRUE(warnings.empty()) << warnings.front();
        ASSERT_FALSE(scene.meshes.empty());
        for (size_t m = 0; m < scene.meshes.size(); ++m) bikes[0].meshes.push_back(m);
        game.play(5);
    }

    game::World& world() { return game.w(); }
    const game::Bike& bike() { return *world().bikes().find(kBike); }
    const game::BikeDescription& description() { return world().bikeView().anims->bike; }

    DrawnBike draw() {
        fixtures::RecordingRenderer renderer;
        std::vector<scene::Vertex> buffer;
        poseMotorcycles(world(), bikes, scene, renderer, buffer, 1.0);
        DrawnBike drawn;
        for (const fixtures::RecordingRenderer::Update& u : renderer.updates) {
            const scene::Mesh& mesh = scene.meshes.at(u.mesh);
            for (size_t v = 0; v < u.vertices.size(); ++v) {
                drawn.bones[mesh.skinWeights.at(v).bones[0]].add(u.vertices[v].position);
                drawn.all.add(u.vertices[v].position);
            }
        }
        return drawn;
    }

    /// The player put on the bike and `ticks` ticks at full throttle.
    void rideAtFullThrottle(int ticks) {
        std::vector<std::string> notes;
        world().bikes().mountBike(kBike, world().bikeView(), world().bikeRider(), world().bikeHost(), notes);
        world().outbox().addWarnings(std::move(notes));
        game::Actions throttle;
        throttle.forward = 1.0f;
        game.play(ticks, throttle);
    }

    float groundBelow(glm::vec3 p) {
        const collision::CollisionHit hit =
            world().units().collision().raycastDefault(p + glm::vec3(0, 0, 500), {0, 0, -1}, 1000);
        EXPECT_TRUE(hit.hit);
        return hit.point.z;
    }

    /// Each drawn wheel over the World's wheel: centred (along and across
    /// the bike) on the physics wheel the bike's transform places, its
    /// lowest point no lower than the ground under it and at most `lift`
    /// above it.
    void expectWheelsOnTheGround(const DrawnBike& drawn, float lift) {
        const glm::mat4 placed = *world().bikes().bikeTransform(kBike, 1.0, world().bikeView());
        ASSERT_EQ(description().wheels.size(), 2u);
        const std::pair<int, const game::BikeWheel*> wheels[] = {{kFrontHub, &description().wheels[0]},
                                                                  {kRearHub, &description().wheels[1]}};
        for (const auto& [bone, wheel] : wheels) {
            SCOPED_TRACE("wheel on bone " + std::to_string(bone));
            ASSERT_TRUE(drawn.bones.contains(unsigned(bone)));
            const Box& box = drawn.bones.at(unsigned(bone));
            const glm::vec3 hub(placed * glm::vec4(wheel->position, 1.0f));
            EXPECT_NEAR(box.centre().x, hub.x, 8.0f);
            EXPECT_NEAR(box.centre().y, hub.y, 8.0f);
            const float ground = groundBelow(hub);
            EXPECT_GE(box.lo.z, ground - 2.0f);
            EXPECT_LE(box.lo.z, ground + lift);
        }
    }
};

// Parked, the bike stands settled on both wheels: each drawn wheel touches
// the ground under its physics wheel, so the drawing and the ride that the
// physics starts from that pose agree.
TEST_F(BikeDrawn, ParkedItStandsOnItsWheelsWhereTheWorldHasThem) {
    ASSERT_EQ(bike().phase, game::BikePhase::Parked);
    expectWheelsOnTheGround(draw(), 2.0f);
    // The World settles the bike on the wheels of its description, the
    // drawn wheels' rest places.
    const glm::mat4 placed = *world().bikes().bikeTransform(kBike, 1.0, world().bikeView());
    const DrawnBike drawn = draw();
    for (const auto& [bone, rest] : {std::pair{kFrontHub, description().frontWheel}, {kRearHub, description().rearWheel}}) {
        const glm::vec3 hub(placed * glm::vec4(rest, 1.0f));
        EXPECT_NEAR(drawn.bones.at(unsigned(bone)).centre().x, hub.x, 8.0f) << bone;
        EXPECT_NEAR(drawn.bones.at(unsigned(bone)).centre().y, hub.y, 8.0f) << bone;
    }
}

// Ridden at speed under the physics vehicle: the drawn wheels stay over the
// physics wheels, no higher above the ground than the suspension lets a
// wheel hang below the body, and the rider sits between them, across the
// bike's middle.
TEST_F(BikeDrawn, RiddenItRunsOnItsWheelsWithTheRiderBetweenThem) {
    rideAtFullThrottle(90);
    ASSERT_EQ(bike().phase, game::BikePhase::Ride);
    ASSERT_TRUE(bike().physicsActive);
    ASSERT_GT(bike().speed, 1000.0f);

    const DrawnBike drawn = draw();
    float hang = 0.0f;
    for (const game::BikeWheel& w : description().wheels) hang = std::max(hang, w.a);
    expectWheelsOnTheGround(drawn, hang);

    const glm::vec3 rider = world().player().current.position;
    const glm::vec3 front = drawn.bones.at(kFrontHub).centre(), rear = drawn.bones.at(kRearHub).centre();
    const glm::vec2 along = glm::vec2(front - rear), from = glm::vec2(rider - rear);
    const float t = glm::dot(from, along) / glm::dot(along, along);
    EXPECT_GT(t, 0.2f) << "the rider is behind the drawn bike's rear wheel";
    EXPECT_LT(t, 0.8f) << "the rider is ahead of the drawn bike's front wheel";
    const float across = std::fabs(along.x * from.y - along.y * from.x) / glm::length(along);
    EXPECT_LT(across, 20.0f);
    EXPECT_GE(rider.z, groundBelow(rider) - 2.0f);
    EXPECT_LT(rider.z, drawn.all.hi.z);
}

// Ridden, the rider sits on the seat: in the bike's own frame (its model's
// units, the frame the seat is modelled in) the rider's pelvis rests on the
// seat's top, over the seat, the knees come forward of the hips, and the
// feet hang below the seat, beside the bike and above the ground.
TEST_F(BikeDrawn, RiddenTheRiderSitsOnTheSeat) {
    rideAtFullThrottle(90);
    ASSERT_EQ(bike().phase, game::BikePhase::Ride);

    const glm::mat4 toBike = glm::inverse(*world().bikes().bikeTransform(kBike, 1.0, world().bikeView()));
    const game::PlayerState& rider = world().player().current;
    const glm::mat4 model = transform::worldMatrix(rider.position, rider.yaw, rider.bodyPitch, rider.bodyRoll);
    const std::vector<glm::mat4> bones = world().pose().playerBonesAt(1.0);
    ASSERT_GT(bones.size(), 11u);
    const auto onBike = [&](size_t bone) { return glm::vec3(toBike * model * bones[bone][3]); };

    // The pelvis's box reaches 8 units below its bone.
    const glm::vec3 pelvis = onBike(1);
    EXPECT_NEAR(pelvis.z - 8.0f, testkit::sample::kSeatTop, 8.0f) << "the rider's seat is not on the bike's";
    EXPECT_GT(pelvis.y, testkit::sample::kSeatFront);
    EXPECT_LT(pelvis.y, testkit::sample::kSeatBack);
    EXPECT_LT(std::fabs(pelvis.x), 10.0f);
    const float ground = glm::vec3(toBike * glm::vec4(0.0f, 0.0f, groundBelow(rider.position), 1.0f)).z;
    for (const auto& [hip, foot] : {std::pair{size_t(4), size_t(6)}, std::pair{size_t(9), size_t(11)}}) {
        SCOPED_TRACE("leg from bone " + std::to_string(hip));
        // Forward is -y.
        EXPECT_LT(onBike(hip + 1).y, onBike(hip).y - 40.0f) << "the knee is not forward of the hip";
        const glm::vec3 at = onBike(foot);
        EXPECT_LT(at.z, testkit::sample::kSeatTop - 50.0f);
        EXPECT_GT(at.z, ground);
        EXPECT_GT(std::fabs(at.x), 45.0f) << "the foot is inside the bike";
    }
}

} // namespace
} // namespace qz::app
