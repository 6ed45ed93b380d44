// The test kit's scene with a bit of every body set.
#include "support/physics/PhysicsWorld.h"

#include "support/collision/CollisionMeshes.h"
#include "support/physics/PhysicsScene.h"

#include <glm/gtc/matrix_transform.hpp>

namespace qz::physics {

int addPendulum(Scene& scene, glm::vec3 pivot) {
    MassProperties m;
    m.mass = 3;
    m.centreOfMass = {0, 0, -100};
    m.inertia = glm::mat3(900.0f);
    const int body = scene.addHingeBody(m, glm::translate(glm::mat4(1.0f), pivot));
    const int joint = scene.addHingeJoint(body, glm::vec3(0), glm::vec3(1, 0, 0));
    HingeJointDesc& d = scene.hingeJoints()[size_t(joint)];
    d.limitMin = -3.5f;
    d.limitMax = 0.5f;
    d.motorEnabled = true;
    d.motorMaxTorque = 1e9f;
    d.motorTarget = 0.4f;
    return joint;
}

PieceRequest pieceRequest(uint32_t key, const ObjectPhysics* model, glm::vec3 at) {
    PieceRequest r;
    r.key = key;
    r.model = model;
    r.transform = glm::translate(glm::mat4(1.0f), at);
    return r;
}

VehicleDesc bikeDesc(const ObjectPhysics& frame) {
    VehicleDesc desc;
    desc.physics = &frame;
    for (const float y : {-75.0f, 75.0f}) {
        VehicleWheelDesc w;
        w.position = {0, y, 40};
        w.suspensionLength = 40;
        w.radius = 30;
        w.width = 10;
        w.mass = 10;
        w.springFrequency = 3.0f;
        w.springDamping = 0.7f;
        w.maxBrakeTorque = 1500;
        w.friction = 1.0f;
        desc.wheels.push_back(w);
    }
    desc.wheels[1].driveShare = 1.0f;
    desc.maxTorque = 100;
    desc.minRpm = 1000;
    desc.maxRpm = 8000;
    desc.torqueCurve = {0.5f, 1.0f, 0.8f};
    desc.gearRatio = 3;
    desc.leanGain = 2;
    return desc;
}

PhysicsWorld::PhysicsWorld()
    : floor(testkit::meshOf({{glm::vec3(-3000, -3000, 0), glm::vec3(3000, -3000, 0), glm::vec3(3000, 3000, 0)},
                             {glm::vec3(-3000, -3000, 0), glm::vec3(3000, 3000, 0), glm::vec3(-3000, 3000, 0)}})),
      paddle(std::make_shared<collision::CollisionMesh>(
          testkit::meshOf({{glm::vec3(-60, -10, 0), glm::vec3(60, -10, 0), glm::vec3(60, 10, 30)}}))),
      crate(testkit::boxModel({30, 30, 30}, 5, {0, 0, 15})),
      frame(testkit::boxModel({40, 200, 40}, 200, {0, 0, 60})) {
    bike = bikeDesc(frame);
    doll.totalMass = 40;
    doll.bones.resize(2);
    doll.bones[0] = {.startBone = 0, .endBone = 1, .parent = -1, .massPercent = 50, .radius = 8};
    doll.bones[1] = {.startBone = 1, .endBone = 2, .parent = 0, .massPercent = 50, .radius = 8, .jointKind = 1,
                     .limits = {-30, 30, 0, 0, 0}};
    joints = {{300, 300, 60}, {300, 300, 100}, {300, 300, 140}};
    bones = {glm::translate(glm::mat4(1.0f), joints[0]), glm::translate(glm::mat4(1.0f), joints[1])};
    wheel.mass = 8;
    wheel.inertia = 8 * 3000;
    wheel.axis = {0, 1, 0};
    wheel.lever = {0, 0, 30};
    wheel.pivot = {-300, 0, 200};
    gate.hinge = false;
    gate.mass = 4;
    gate.axis = {0, 0, 1};
    gate.pivot = {-300, 200, 60};
    gate.limited = true;
    gate.lower = -20;
    gate.upper = 120;
    lift.placement = glm::translate(glm::mat4(1.0f), glm::vec3(0, -400, 100));
    lift.model = &crate;
    lift.limited = {true, true, true};
    lift.lower = {0, 0, -50};
    lift.upper = {0, 0, 50};
}

std::vector<PieceRequest> PhysicsWorld::pieces() const {
    std::vector<PieceRequest> out;
    for (uint32_t k = 0; k < 4; ++k) {
        PieceRequest r;
        r.key = ~(7u * 64u + k);
        r.model = &crate;
        r.transform = glm::translate(glm::mat4(1.0f), glm::vec3(30.0f * float(k), 0, 40 + 35.0f * float(k)));
        if (k == 3) {
            r.parentKey = ~(7u * 64u + 2u);
            r.hingePivot = {90, 0, 120};
            r.hingeAxis = {1, 0, 0};
        }
        out.push_back(r);
    }
    return out;
}

void PhysicsWorld::sync(Scene& scene, int tick) {
    const UnitMeshRequest units[] = {{"floor", &floor, {0, 0, 0}}};
    scene.setUnitMeshes(units);
    const collision::CollisionPiece moving[] = {
        {1, paddle, glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(0, 200, 5)), 0.03f * float(tick), glm::vec3(0, 0, 1))}};
    scene.syncCollisionPieces(moving);
    scene.setActor(&actor);
    scene.setWaterVolumes(water);
    const std::vector<PieceRequest> requests = pieces();
    scene.syncBreakablePieces(requests);
    VehicleRequest v;
    v.key = 12;
    v.desc = &bike;
    v.transform = glm::translate(glm::mat4(1.0f), glm::vec3(0, 600, 20));
    v.drive = drive;
    scene.syncVehicles({&v, 1});
    RagdollRequest r;
    r.key = 3;
    r.desc = &doll;
    r.jointPositions = joints.data();
    r.jointCount = joints.size();
    r.boneMatrices = bones.data();
    r.boneMatrixCount = bones.size();
    scene.syncRagdolls({&r, 1});
    if (tick % 20 < 10) {
        wheel.push = 0.05f;
        wheel.pushForce = 500;
    }
    scene.syncMultibodies({{1, &wheel}, {2, &gate}}, {{1, 2, 15.0f}});
    lift.motorOn = {false, false, true};
    lift.motorSpeed = {0, 0, tick % 40 < 20 ? 1.0f : -1.0f};
    scene.syncJoints3Bodies({{9, &lift}});
}

void PhysicsWorld::addHinges(Scene& scene) {
    scene.clearObjects();
    addPendulum(scene, {500, 0, 400});
}

void PhysicsWorld::run(Scene& scene, int from, int steps) {
    for (int i = from; i < from + steps; ++i) {
        sync(scene, i);
        scene.step(1.0f / 60.0f);
    }
}

} // namespace qz::physics
