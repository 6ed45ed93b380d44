#include "viewer/FlyCamera.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <cmath>

namespace qz::viewer {
namespace {

constexpr float kDegrees = 57.29578f;

void expectNear(glm::vec3 got, glm::vec3 want, float tolerance = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

TEST(FlyCamera, AStallRunsEightTicksAndDropsTheRest) {
    FlyCamera fly;
    fly.accumulator = 0.005;
    EXPECT_EQ(runTicks(fly, 0.2, glm::vec3(60, 0, 0)), 8u);
    EXPECT_EQ(fly.clockDrops, 1u);
    EXPECT_EQ(fly.accumulator, 0.0);
    EXPECT_EQ(fly.ticks, 8u);
    expectNear(fly.current, glm::vec3(8, 0, 0));
    expectNear(fly.previous, glm::vec3(7, 0, 0));
    // Nine ticks' worth is a stall too; exactly eight is not.
    FlyCamera nine, eight;
    EXPECT_EQ(runTicks(nine, 9.0 / 60.0, glm::vec3(0.0f)), 8u);
    EXPECT_EQ(nine.clockDrops, 1u);
    EXPECT_EQ(runTicks(eight, 8.0 / 60.0, glm::vec3(0.0f)), 8u);
    EXPECT_EQ(eight.clockDrops, 0u);
    EXPECT_LT(eight.accumulator, 1e-9);
}

TEST(FlyCamera, SixtyFramesASecondRunOneTickEach) {
    FlyCamera fly;
    for (int frame = 0; frame < 600; ++frame) ASSERT_EQ(runTicks(fly, 1.0 / 60.0, glm::vec3(0.0f)), 1u) << frame;
    EXPECT_EQ(fly.ticks, 600u);
    EXPECT_EQ(fly.clockDrops, 0u);
    // A frame shorter than a tick runs none and keeps its time.
    EXPECT_EQ(runTicks(fly, 0.004, glm::vec3(0.0f)), 0u);
    EXPECT_NEAR(fly.accumulator, 0.004, 1e-9);
    EXPECT_EQ(runTicks(fly, -1.0, glm::vec3(0.0f)), 0u);
    EXPECT_NEAR(fly.accumulator, 0.004, 1e-9);
}

TEST(FlyCamera, InterpolatesBetweenTheLastTwoTicks) {
    FlyCamera fly;
    fly.place(glm::vec3(100, 0, 0));
    runTicks(fly, 1.5 / 60.0, glm::vec3(120, 0, 0)); // one tick of 2 units, half a tick left
    interpolate(fly);
    expectNear(fly.current, glm::vec3(102, 0, 0));
    expectNear(fly.camera.position, glm::vec3(101, 0, 0));
}

TEST(FlyCamera, MovementDirections) {
    const float yaw = 0.7f, pitch = -0.3f;
    const glm::vec3 ahead(std::cos(pitch) * std::cos(yaw), std::cos(pitch) * std::sin(yaw), std::sin(pitch));
    expectNear(moveDirection(yaw, pitch, 1, 0, 0), ahead);
    expectNear(moveDirection(0, 0, 0, 1, 0), glm::vec3(0, -1, 0)); // right of +x is -y
    expectNear(moveDirection(0, 0, 0, 0, -1), glm::vec3(0, 0, -1));
    expectNear(moveDirection(0, 0, 0.5f, 0, 0), glm::vec3(0.5f, 0, 0)); // shorter than 1: kept
    EXPECT_NEAR(glm::length(moveDirection(yaw, pitch, 1, 1, 0)), 1.0f, 1e-6f);
    EXPECT_NEAR(glm::length(moveDirection(yaw, pitch, 1, -1, 1)), 1.0f, 1e-6f);

    FlyCamera fly;
    fly.speed = 250;
    EXPECT_NEAR(glm::length(flyVelocity(fly, 1, 0, 0, true)), 1000.0f, 1e-3f); // Shift: four times
    EXPECT_NEAR(glm::length(flyVelocity(fly, 1, 1, 0, false)), 250.0f, 1e-3f); // W + D: not faster
}

TEST(FlyCamera, LookPitchAndWheel) {
    render::Camera cam;
    mouseLook(cam, 100, -40);
    EXPECT_NEAR(cam.yaw, -0.25f, 1e-6f);
    EXPECT_NEAR(cam.pitch, 0.1f, 1e-6f);
    for (float pitch : {-100.0f, -1.6f, 1.6f, 1e9f}) {
        const float clamped = clampPitch(pitch);
        EXPECT_LE(std::fabs(clamped), kPitchLimit);
        EXPECT_EQ(std::fabs(clamped), kPitchLimit) << pitch;
    }
    EXPECT_EQ(clampPitch(0.4f), 0.4f);
    mouseLook(cam, 1e6f, 0);
    EXPECT_LT(cam.yaw, -2000.0f); // yaw is never wrapped

    float speed = 500;
    for (int i = 0; i < 4; ++i) speed = wheelSpeed(speed, 1);
    EXPECT_NEAR(speed, 500 * std::pow(1.25f, 4.0f), 1e-3f);
    for (int i = 0; i < 4; ++i) speed = wheelSpeed(speed, -1);
    EXPECT_NEAR(speed, 500.0f, 1e-3f);
}

TEST(FlyCamera, StickDeadZone) {
    EXPECT_EQ(stickValue(0), 0.0f);
    EXPECT_EQ(stickValue(4000), 0.0f);   // 0.122: inside
    EXPECT_EQ(stickValue(-4900), 0.0f);  // 0.1495: inside
    EXPECT_NEAR(stickValue(32767), 1.0f, 1e-6f);
    EXPECT_NEAR(stickValue(-32768), -1.0f, 1e-4f);
    EXPECT_NEAR(stickValue(16384), (16384.0f / 32767 - 0.15f) / 0.85f, 1e-6f);
    EXPECT_NEAR(stickValue(-16384), -(16384.0f / 32767 - 0.15f) / 0.85f, 1e-6f);
}

scene::SceneData sceneWith(std::vector<glm::vec3> points, glm::mat4 transform) {
    scene::SceneData s;
    s.meshes.emplace_back();
    for (glm::vec3 p : points) {
        scene::Vertex v;
        v.position = p;
        s.meshes[0].vertices.push_back(v);
    }
    s.meshes[0].transform = transform;
    return s;
}

TEST(FlyCamera, Framing) {
    const FlyCamera placeholder = frameCamera(scene::SceneData(), "PLACEHOLDER SCENE (loading x failed)", 60);
    expectNear(placeholder.camera.position, glm::vec3(-1100, -1300, 700));
    EXPECT_NEAR(placeholder.camera.yaw * kDegrees, 49.76f, 0.01f);
    EXPECT_NEAR(placeholder.camera.pitch * kDegrees, -19.41f, 0.01f);
    EXPECT_EQ(placeholder.speed, 500.0f);
    EXPECT_EQ(placeholder.camera.fovDeg, 60.0f);
    EXPECT_EQ(placeholder.camera.zNear, 1.0f);
    EXPECT_EQ(placeholder.camera.zFar, 100000.0f);
    EXPECT_EQ(placeholder.camera.up, glm::vec3(0, 0, 1));

    // A box (10, 0, 0) .. (12, 4, 4) once moved: centre (11, 2, 2), r = 3.
    const glm::mat4 moved = glm::translate(glm::mat4(1.0f), glm::vec3(10, 0, 0));
    const FlyCamera box = frameCamera(sceneWith({{0, 0, 0}, {2, 4, 4}}, moved), "pc-w\\x.drm (original game assets)", 45);
    expectNear(box.camera.position, glm::vec3(11 - 3.78f, 2 - 5.04f, 2 + 2.94f));
    expectNear(box.current, box.camera.position);
    expectNear(box.previous, box.camera.position);
    expectNear(box.camera.forward(), glm::normalize(glm::vec3(3.78f, 5.04f, -2.94f)));
    EXPECT_NEAR(box.speed, 0.75f, 1e-5f);
    EXPECT_EQ(box.camera.zFar, 100000.0f);
    EXPECT_NEAR(box.camera.zNear, 1.0f, 1e-6f);

    const FlyCamera large = frameCamera(sceneWith({{-12000, 0, -16000}, {12000, 0, 16000}}, glm::mat4(1.0f)), "x", 60);
    EXPECT_NEAR(large.camera.zFar, 400000.0f, 0.5f); // r = 20000
    EXPECT_NEAR(large.camera.zNear, 4.0f, 1e-4f);
    EXPECT_NEAR(large.speed, 5000.0f, 0.01f);

    // One point: r is at least 1.
    const FlyCamera point = frameCamera(sceneWith({{5, 5, 5}}, glm::mat4(1.0f)), "x", 60);
    expectNear(point.camera.position, glm::vec3(5 - 1.26f, 5 - 1.68f, 5 + 0.98f));

    const FlyCamera empty = frameCamera(sceneWith({}, glm::mat4(1.0f)), "x", 60);
    EXPECT_EQ(empty.camera.position, glm::vec3(0.0f));
    EXPECT_EQ(empty.camera.yaw, 0.0f);
    EXPECT_EQ(empty.camera.pitch, 0.0f);
    EXPECT_EQ(empty.speed, 500.0f);
    EXPECT_EQ(empty.camera.zNear, 1.0f);
}

} // namespace
} // namespace qz::viewer
