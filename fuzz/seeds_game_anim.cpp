// Seeds of the animation library and motorcycle fuzz targets, made by the
// test kit.
#include "Seeds.h"

#include "support/archive/Archive.h"
#include "support/physics/BikeVehicle.h"
#include "support/anim/Chain.h"
#include "support/anim/Hair.h"

namespace qz::fuzzseeds {
namespace {

using namespace testkit;

PhysicsModelRecord bikeModel() {
    PhysicsModelRecord model;
    PhysicsSegmentRecord frame;
    PhysicsSphereRecord front, rear, body;
    front.param = 1;
    front.radius = 40;
    front.mass = 10;
    rear.param = 2;
    rear.radius = 50;
    rear.mass = 10;
    body.param = 9;
    body.radius = 20;
    body.mass = 300;
    frame.spheres = {front, rear, body};
    frame.markers = {{.id = 21, .position = {0, 0, 30}}, {.id = 22, .position = {0, 0, 45}}};
    model.segments = {frame};
    return model;
}

BikeVehicleRecord bikeRecord() {
    BikeVehicleRecord v;
    v.tuning = {{0x00, 40.0f},     {0x6C, 4.0f},     {0x74, 15.0f},  {0x78, 1000.0f}, {0x7C, 10000.0f},
                {0x80, 18000.0f}, {0x90, 30.0f},    {0x94, 20.0f},  {0x98, 20.0f},   {0x54, 6.0f}};
    v.stuntFlags = 5;
    v.wheels = {BikeWheelRecord{.a = 30, .driveShare = 0, .e = 2, .flags = 1, .sphereId = 1, .markerId = 21},
                BikeWheelRecord{.a = 35, .driveShare = 1, .e = 3, .sphereId = 2, .markerId = 22}};
    return v;
}

DrmSection skeleton(size_t bones) {
    ModelDtp dtp;
    dtp.sectionId = 10;
    dtp.resourceId = 77;
    dtp.segments.push_back({{0, 0, 100}, -1});
    for (size_t i = 1; i < bones; ++i) dtp.segments.push_back({{float(i), 0, 0}, 0});
    return modelDtpSection(dtp);
}

HairSection hair() {
    HairSection h;
    h.id = 77;
    HairChainRecord chain;
    chain.segments = {{1, true, 0}, {2, false, 1}, {3, false, 2}};
    chain.links = {{5, 1, 0}, {4, 2, 1}};
    h.chains = {chain, chain};
    return h;
}

} // namespace

void writeLoadBikePhysicsSeeds(const std::filesystem::path& dir) {
    GameObjectFile bike;
    bike.physics.models = {bikeModel()};
    bike.record = bikeVehicleRecord(bikeRecord());
    writeFile(dir / "two-wheels", gameObjectBytes(bike));
    BikeVehicleRecord oneWheel = bikeRecord();
    oneWheel.wheels.resize(1);
    bike.record = bikeVehicleRecord(oneWheel);
    writeFile(dir / "one-wheel", gameObjectBytes(bike));
}

void writeLoadOutfitSeeds(const std::filesystem::path& dir) {
    DrmFile file;
    file.sections = {skeleton(90), hairSection(hair())};
    writeFile(dir / "skeleton-and-hair", writeDrm(file));
    file.sections = {skeleton(12)};
    writeFile(dir / "small-skeleton", writeDrm(file));
}

void writeLoadObjectDrmSeeds(const std::filesystem::path& dir) {
    GameObjectFile object;
    object.record = GameRecord{};
    object.record->bytes.zeros(1600).putU16(1480, 1).putU32(360, 1).putU32(424, 16).putU32(432, 17);
    object.record->bytes.putU8(228, 255).putU16(230, 4).putU32(184, 0x04060507);
    object.record->pointers = {{1484, 1500}};
    object.animations = {{1, 900, "melee_kick_low"}, {2, 901, "combat_pistol_RfireA"}};
    object.sections = {gameEventSection(900, {GameEvent{.frame = 3, .id = 14, .value = 5}}),
                       gameEventSection(901, {GameEvent{.frame = 2, .id = 7, .value = 1}})};
    writeFile(dir / "record-and-events", gameObjectBytes(object));
}

} // namespace qz::fuzzseeds
