#include "support/sample/SampleAnim.h"

#include "support/anim/Animation.h"
#include "support/physics/BikeVehicle.h"
#include "support/anim/Chain.h"
#include "support/anim/GameObject.h"
#include "support/sample/SampleAnimNames.h"
#include "support/sample/SampleBody.h"
#include "support/sample/SampleCourse.h"
#include "support/sample/SampleProps.h"
#include "support/sample/SampleSound.h"
#include "support/sample/SampleTrack.h"

#include <array>

namespace qz::testkit {

namespace {

constexpr unsigned kFirstProjectileId = 40;
constexpr uint16_t kSharedClip = 1;
constexpr uint16_t kFireClip = 2;
constexpr uint16_t kPumpClip = 3;
/// The first weapon's render resource; each weapon's look takes ten ids from there.
constexpr uint32_t kFirstWeaponLook = 7300;
constexpr uint16_t kFirstRootMotionClip = 20; ///< ids of the clips with root motion, in their list order
/// The player's melee clips: the kicks, rolls, combat jumps and knock-down
/// clips share one 20-frame clip; the kicks' hit window is frames 4 to 10
/// (events 14 and 13 in one event section); the kick heights low, mid and
/// high sit at +692 of the player's record.
constexpr uint16_t kMeleeClip = 4;
constexpr uint16_t kMeleeFrames = 20;
constexpr uint32_t kKickEvents = 7140;
constexpr uint16_t kKickHitStart = 4;
constexpr uint16_t kKickHitEnd = 10;
constexpr uint32_t kKickHeightsOffset = 692;
constexpr std::array<float, 3> kKickHeights{63.211128f, 316.05563f, 537.29456f};

bool isKick(std::string_view name) { return name.starts_with("melee_kick_"); }
bool isMeleeClip(std::string_view name) {
    return isKick(name) || name.starts_with("combat_roll") || name.starts_with("combat_jump") ||
           name.starts_with("Hit_") || name.starts_with("hitReact_");
}
/// The event section of the hammer's fire clip: event 117 (the shot) at frame 10.
constexpr uint32_t kHammerFireEvents = 7117;
constexpr int16_t kHammerShotEvent = 117;
constexpr uint16_t kHammerShotFrame = 10;

/// One weapon of the sample: its file's values, those of the built-in
/// weapon table.
struct SampleWeapon {
    const char* object;
    const char* projectile;
    const char* fireClip;
    uint16_t fireFrames;
    uint8_t slot;                 ///< 255: no ammunition slot
    std::array<uint16_t, 3> reserve;
    int8_t pellets;
    int8_t clipSize;
    uint8_t flags;                ///< bit 7 unlimited, bit 5 dual
    float rangeNear, rangeFar, baseSpread, maxSpread, spreadPerShot, spreadDecay;
    int32_t kind;
    std::array<float, 3> damage, submerged;
    int32_t damageType, damageSource;
    float speed, gravity, gravitySubmerged; ///< per frame, as the files hold them
    std::array<uint8_t, 4> markerBytes;
    int16_t attachSegment;
};

const std::array<SampleWeapon, 7> kWeapons{{
    {"wp_handgun", "pr_handgunbullet", "combat_pistol_RfireA", 10, 255, {0, 0, 0}, 1, 12, 0xA0, 4000, 6500, 1, 1, 0, 0,
     1, {40, 30, 20}, {40, 40, 20}, 0, 1, 0, 0, 0, {7, 6, 5, 4}, -10},
    {"wp_uzi", "pr_uzibullet", "combat_fire_overlay", 3, 0, {400, 240, 160}, 1, 40, 0x20, 2000, 4500, 1, 5, 1.0f,
     0.1f, 1, {25, 25, 10}, {25, 25, 10}, 0, 1, 0, 0, 0, {7, 36, 5, 37}, -1},
    {"wp_shotgun", "pr_shotgunbullet", "combat_shotgun_fire_UL", 8, 1, {90, 72, 42}, 7, 6, 0, 2000, 3000, 15, 15, 0,
     0, 1, {50, 50, 40}, {50, 50, 40}, 2, 1, 0, 0, 0, {5, 15, 7, 6}, 0},
    {"wp_speargun", "pr_spear", "combat_shotgun_fire_UL", 13, 4, {40, 25, 15}, 1, 1, 0, 2500, 5000, 1, 1, 0, 0, 2,
     {250, 250, 250}, {550, 550, 550}, 4, 0, 1000, -2, -6, {5, 15, 7, 6}, -10},
    {"wp_vuzovozivu", "pr_thorbolt", "ground_fire_idle", 20, 255, {0, 0, 0}, 1, -1, 0x80, 1000, 8000, 1, 1, 0, 0, 1,
     {1000, 1000, 1000}, {1000, 400, 100}, 13, 3, 0, 0, 0, {5, 31, 7, 6}, 0},
    {"wp_assault_rifle", "pr_akriflebullet", "combat_rifle_fire_UL", 3, 2, {300, 210, 120}, 1, 30, 0, 5000, 8000, 1,
     5, 1.2f, 0.125f, 1, {27, 27, 21}, {23, 23, 18}, 0, 1, 0, 0, 0, {5, 15, 7, 6}, -1},
    {"wp_tranq", "pr_tranquilizerdart", "combat_rifle_fire_UL", 3, 3, {25, 15, 10}, 1, 1, 0, 4000, 6000, 5, 5, 0, 0,
     2, {500, 500, 500}, {500, 500, 500}, 4, 0, 1500, -1, -3, {5, 15, 7, 6}, -15},
}};


GameRecord weaponRecord(const SampleWeapon& w, unsigned projectileId) {
    GameRecord r;
    Bytes& b = r.bytes;
    b.zeros(364);
    b.putU8(184, w.markerBytes[0]).putU8(185, w.markerBytes[1]).putU8(186, w.markerBytes[2]).putU8(187, w.markerBytes[3]);
    b.putU8(228, w.slot).putU8(229, uint8_t(w.pellets)).putU16(230, uint16_t(projectileId)).putU8(235, uint8_t(w.clipSize));
    b.putF32(240, w.speed).putU16(244, uint16_t(w.attachSegment)).putF32(248, w.rangeFar).putF32(252, w.baseSpread);
    b.putF32(256, w.rangeNear).putF32(268, w.maxSpread).putF32(272, w.spreadPerShot).putF32(276, w.spreadDecay);
    b.putU8(360, w.flags);
    return r;
}

GameRecord projectileRecord(const SampleWeapon& w) {
    GameRecord r;
    Bytes& b = r.bytes;
    b.zeros(212).putU32(24, uint32_t(w.kind));
    if (w.kind == 2) {
        b.putF32(52, w.damage[0]).putF32(160, w.submerged[0]).putF32(100, w.gravity).putF32(208, w.gravitySubmerged);
    } else {
        b.putF32(28, w.damage[0]).putF32(40, w.damage[1]).putF32(44, w.damage[2]);
        b.putU32(32, uint32_t(w.damageType)).putU32(36, uint32_t(w.damageSource));
        b.putU32(132, 1).putF32(136, w.submerged[0]).putF32(148, w.submerged[1]).putF32(152, w.submerged[2]);
    }
    return r;
}

/// Each name of the list as the shared tiny clip, but the fire clip (and
/// the shotgun's pump) as clips of their own length.
GameObjectFile weaponObject(size_t index, unsigned projectileId) {
    const SampleWeapon& w = kWeapons[index];
    GameObjectFile object;
    bool fireListed = false;
    for (std::string_view name : sample::kWeaponClips[index]) {
        uint16_t id = kSharedClip;
        if (name == w.fireClip) id = kFireClip, fireListed = true;
        if (name == "combat_shotgun_pump") id = kPumpClip;
        const bool hammerShot = index == 4 && name == w.fireClip;
        object.animations.push_back({id, hammerShot ? kHammerFireEvents : 0, std::string(name)});
    }
    if (!fireListed) object.animations.push_back({kFireClip, 0, w.fireClip});
    object.sections = {animationDrmSection(kSharedClip, framesClip(1)), animationDrmSection(kFireClip, framesClip(w.fireFrames)),
                       animationDrmSection(kPumpClip, framesClip(30))};
    if (index == 4) {
        GameEvent shot;
        shot.frame = kHammerShotFrame;
        shot.id = kHammerShotEvent;
        object.sections.push_back(gameEventSection(kHammerFireEvents, {shot}));
    }
    object.record = weaponRecord(w, projectileId);
    // What the player holds and what lies on the ground: a barrel over a grip.
    const uint32_t look = kFirstWeaponLook + 10 * uint32_t(index);
    PhysicsModelRecord model;
    model.dtpId = look + 3;
    nameRenderResource(model, look);
    object.physics.models = {model};
    const float length = index == 2 || index >= 5 ? 40.0f : 22.0f; // long guns are longer
    for (DrmSection& s : propSections(look, {{{-3, -length, 6}, {3, 10, 13}}, {{-2, 3, -6}, {2, 9, 6}}}, {60, 60, 70}))
        object.sections.push_back(std::move(s));
    return object;
}

/// The player body's material (its texture takes the next id).
constexpr uint32_t kBodyMaterial = 60100;

constexpr uint32_t kIkChainTable = 3296; ///< where the player record's chain table starts
constexpr uint32_t kIkChainSize = 76;

/// The body's inverse kinematics in the player record: the feet (bones 6
/// and 11) and hands chains, the look bone 17 measured from 16, the pelvis
/// 1, and the look limits of 60 and 15 degrees.
void addIkSetup(GameRecord& r) {
    struct Chain {
        int32_t id, kind;
        uint16_t code, code2;
        float probe, footHeight;
        int16_t bone;
        int32_t flags;
    };
    const std::array<Chain, 4> chains{{{12, 1, 0x30, 0, 158.025f, 26.864f, 6, 31},
                                       {13, 1, 0x31, 0, 158.025f, 26.864f, 11, 31},
                                       {14, 7, 0x40, 0x42, 0, 0, 0, 1},
                                       {15, 7, 0x41, 0x43, 0, 0, 0, 1}}};
    Bytes& b = r.bytes;
    b.putU16(1480, uint16_t(chains.size()));
    r.pointers.push_back({1484, kIkChainTable});
    for (size_t k = 0; k < chains.size(); ++k) {
        const Chain& c = chains[k];
        const size_t at = kIkChainTable + k * kIkChainSize;
        b.putU32(at, uint32_t(c.id)).putU32(at + 4, uint32_t(c.kind)).putU16(at + 12, c.code).putU16(at + 14, c.code2);
        b.putF32(at + 20, c.probe).putF32(at + 24, c.probe).putF32(at + 36, c.footHeight);
        b.putU8(at + 40, 2).putU8(at + 44, 3);
        b.putU16(at + 52, uint16_t(c.bone)).putU16(at + 54, uint16_t(c.bone)).putU32(at + 64, uint32_t(c.flags));
    }
    b.putU32(432, 17).putU32(424, 16).putU32(360, 1).putF32(3284, 60.0f).putF32(3288, 15.0f);
}

/// The player: every clip, the 110-bone body with its hair, the mount markers on the
/// model's one segment and the reserve tables of the five ammunition slots.
GameObjectFile playerObject() {
    GameObjectFile object;
    // The clips with root motion (the course's) have sections of their own;
    // every other clip shares one.
    std::vector<std::pair<std::string, AnimSection>> moving = playerRootMotionClips();
    for (auto& [name, clip] : moving)
        if (name == "ng_walk" || name == "ng_run") clip = withSteppingLegs(std::move(clip), name == "ng_walk" ? 30.0f : 40.0f);
    moving.emplace_back("ng_idle", sampleIdleClip());
    for (std::string_view name : sample::kPlayerClips) {
        uint16_t id = kSharedClip;
        for (size_t k = 0; k < moving.size(); ++k)
            if (moving[k].first == name) id = uint16_t(kFirstRootMotionClip + k);
        if (isMeleeClip(name)) id = kMeleeClip;
        object.animations.push_back({id, isKick(name) ? kKickEvents : 0, std::string(name)});
    }
    object.sections = {animationDrmSection(kSharedClip, framesClip(1)), sampleBodySkeleton(600, 6001), sampleBodyMesh(6001, kBodyMaterial), sampleBodyHair(6001)};
    for (DrmSection& s : sampleBodyLook(kBodyMaterial)) object.sections.push_back(std::move(s));
    object.sections.push_back(animationDrmSection(kMeleeClip, framesClip(kMeleeFrames)));
    GameEvent start, end;
    start.frame = kKickHitStart;
    start.id = 14;
    end.frame = kKickHitEnd;
    end.id = 13;
    object.sections.push_back(gameEventSection(kKickEvents, {start, end}));
    for (size_t k = 0; k < moving.size(); ++k)
        object.sections.push_back(animationDrmSection(kFirstRootMotionClip + uint32_t(k), moving[k].second));
    PhysicsModelRecord model;
    PhysicsSegmentRecord root;
    for (uint16_t id : {4, 5, 6, 7, 9, 15, 31, 36, 37}) root.markers.push_back({id, 0, {float(id), 0, 50}, {0, 0, 0.5f}});
    model.segments = {root};
    object.physics.models = {model};
    GameRecord r;
    r.bytes.zeros(kIkChainTable + 4 * kIkChainSize);
    addIkSetup(r);
    for (size_t k = 0; k < kKickHeights.size(); ++k) r.bytes.putF32(kKickHeightsOffset + 4 * k, kKickHeights[k]);
    for (size_t w = 0; w < kWeapons.size(); ++w) {
        if (kWeapons[w].slot == 255) continue;
        const size_t slot = 2 * size_t(kWeapons[w].slot);
        for (size_t j = 0; j < 3; ++j) {
            r.bytes.putU16(slot + std::array<size_t, 3>{2152, 2172, 2162}[j], kWeapons[w].reserve[j]);
            r.bytes.putU16(slot + std::array<size_t, 3>{2120, 2140, 2130}[j], kWeapons[w].reserve[j]);
        }
    }
    object.record = std::move(r);
    return object;
}

constexpr uint32_t kMotorcycleModel = 6101; ///< the render resource the skeleton names; material and texture follow

/// The motorcycle's wheels: each hub at the centre of its physics sphere,
/// about a wheel's radius above the ground line (the rear sphere reaches a
/// unit below it), so that the drawn wheels stand where the physics wheels
/// touch the ground. The bike's origin lies on the ground line between
/// them; its front is -y.
constexpr glm::vec3 kFrontHub{0, -206, 104}, kRearHub{0, 256, 99};
constexpr float kFrontRadius = 104, kRearRadius = 100;

/// The motorcycle's physics model is its skeleton too: the frame (bone 0,
/// at the model's origin, carrying the wheels' spheres and markers and the
/// body) and 8 bones hung as a bike's parts: the seat post 1 and the tail 2;
/// the steering head 3 on the frame, on the steering axis 120 above the
/// front hub 5, with the fork 4 half way down between them (so that steering
/// turns the front wheel about its own hub); the swing arm 6 and 7 with the
/// rear hub 8.
std::vector<PhysicsSegmentRecord> motorcycleBones(PhysicsSegmentRecord frame) {
    std::vector<PhysicsSegmentRecord> bones(9);
    bones[0] = std::move(frame);
    const std::array<std::pair<glm::vec3, int32_t>, 8> hung{{{{0, 20, 150}, 0},
                                                          {{0, 120, 10}, 1},
                                                          {{0, -135.5f, 201}, 0},
                                                          {{0, -35.25f, -48.5f}, 3},
                                                          {{0, -35.25f, -48.5f}, 4},
                                                          {{0, 60, 110}, 0},
                                                          {{0, 98, -5.5f}, 6},
                                                          {{0, 98, -5.5f}, 7}}};
    for (size_t k = 0; k < hung.size(); ++k) {
        bones[k + 1].offset = hung[k].first;
        bones[k + 1].parent = hung[k].second;
    }
    return bones;
}

/// The motorcycle's look, facing -y, in a road bike's proportions (tyres
/// 50 wide, the handlebar 220): the frame, tank, seat (over the origin,
/// where the rider sits) and swing arm on the root, the handlebar on the
/// steering head, the fork's legs either side of the front wheel, and each
/// wheel a cross of two boards around its hub reaching down to the ground
/// line, so that its turning shows.
std::vector<PropBox> motorcycleBoxes() {
    std::vector<PropBox> b = {{{-15, -130, 110}, {15, 170, 135}, 0},   // frame
                              {{-50, -115, 135}, {50, -25, 185}, 0},   // tank
                              {{-45, sample::kSeatFront, 135}, {45, sample::kSeatBack, sample::kSeatTop}, 0}, // seat
                              {{-30, 60, 92}, {30, 240, 106}, 0},      // swing arm
                              {{-110, -140, 197}, {110, -131, 205}, 3}, // handlebar
                              {{-8, -141, 150}, {8, -130, 210}, 3},    // steering head
                              {{-36, -200, 104}, {-28, -150, 185}, 4}, // fork legs
                              {{28, -200, 104}, {36, -150, 185}, 4}};
    for (const auto& [bone, hub] : {std::pair{5, kFrontHub}, std::pair{8, kRearHub}}) {
        const float r = hub.z;
        b.push_back({{-25, hub.y - r, hub.z - 12}, {25, hub.y + r, hub.z + 12}, bone});
        b.push_back({{-25, hub.y - 12, hub.z - r}, {25, hub.y + 12, hub.z + r}, bone});
    }
    return b;
}

} // namespace

/// The motorcycle: its clips, a two-wheel vehicle record with the built-in
/// handling in the file's units but half the top speed (so that the bike
/// stops on the sample track), its physics model, which is its 9-bone
/// skeleton, and its look skinned on it.
GameObjectFile sampleMotorcycleObject() {
    GameObjectFile object;
    // The mount and dismount clips move the rider; the others share the
    // seated one.
    const std::vector<std::pair<std::string, AnimSection>> moving = motorcycleRootMotionClips();
    for (std::string_view name : sample::kMotorcycleClips) {
        uint16_t id = kSharedClip;
        for (size_t k = 0; k < moving.size(); ++k)
            if (moving[k].first == name) id = uint16_t(kFirstRootMotionClip + k);
        object.animations.push_back({id, 0, std::string(name)});
    }
    object.sections = {animationDrmSection(kSharedClip, motorcycleSeatedClip())};
    for (DrmSection& s : propSections(kMotorcycleModel, motorcycleBoxes(), {170, 40, 35})) object.sections.push_back(std::move(s));
    for (size_t k = 0; k < moving.size(); ++k)
        object.sections.push_back(animationDrmSection(kFirstRootMotionClip + uint32_t(k), moving[k].second));
    PhysicsModelRecord model;
    PhysicsSegmentRecord frame;
    PhysicsSphereRecord front, rear, body;
    // The wheels' spheres are centred on the hubs (kFrontHub, kRearHub).
    front.param = 1, front.radius = kFrontRadius, front.position = {0, -206, 104}, front.mass = 10;
    rear.param = 2, rear.radius = kRearRadius, rear.position = {0, 256, 99}, rear.mass = 10;
    body.param = 9, body.radius = 150, body.position = {0, 0, 200}, body.mass = 200;
    frame.spheres = {front, rear, body};
    frame.markers = {{.id = 21, .position = kFrontHub}, {.id = 22, .position = kRearHub}};
    model.segments = motorcycleBones(frame);
    nameRenderResource(model, kMotorcycleModel);
    object.physics.models = {model};
    BikeVehicleRecord v;
    v.tuning = {{0x00, 20.0f},   {0x04, 2.0f},     {0x10, 30.0f},   {0x14, 10.0f},  {0x40, 42.5f},
                {0x54, 6.0f},    {0x6C, 4.0f},     {0x74, 15.0f},   {0x78, 1000.0f}, {0x7C, 10000.0f},
                {0x80, 18000.0f}, {0x90, 30.0f},   {0x94, 20.0f},   {0x98, 20.0f},  {0xA4, 1.8f},
                {0xA8, 0.35f},   {0x28, 0.7f},     {0xBC, 20.0f}};
    v.stuntFlags = 5;
    v.wheels = {BikeWheelRecord{.a = 30, .b = 1, .c = 2, .d = 3, .driveShare = 0, .e = 2, .flags = 1, .sphereId = 1,
                                .markerId = 21},
                BikeWheelRecord{.a = 35, .b = 1, .c = 4, .d = 5, .driveShare = 1, .e = 3, .sphereId = 2, .markerId = 22}};
    object.record = bikeVehicleRecord(v);
    return object;
}

std::vector<std::pair<unsigned, std::string>> sampleProjectiles() {
    std::vector<std::pair<unsigned, std::string>> list;
    for (size_t i = 0; i < kWeapons.size(); ++i) list.emplace_back(kFirstProjectileId + unsigned(i), kWeapons[i].projectile);
    return list;
}

void addAnimLibraryFiles(SampleInstall& install) {
    GameObjectFile vessra = playerObject();
    vessra.sections.push_back(loopSoundSection(sample::kDrowningDtp)); // the drowning sound
    install.bigfile.push_back({"pc-w\\vessra.drm", gameObjectBytes(vessra)});
    for (size_t i = 0; i < kWeapons.size(); ++i) {
        install.bigfile.push_back({"pc-w\\" + std::string(kWeapons[i].object) + ".drm",
                                   gameObjectBytes(weaponObject(i, kFirstProjectileId + unsigned(i)))});
        GameObjectFile projectile;
        projectile.record = projectileRecord(kWeapons[i]);
        install.bigfile.push_back({"pc-w\\" + std::string(kWeapons[i].projectile) + ".drm", gameObjectBytes(projectile)});
    }
    GameObjectFile motorcycle = sampleMotorcycleObject();
    motorcycle.sections.push_back(loopSoundSection(sample::kEngineDtp)); // the engine sound
    install.bigfile.push_back({"pc-w\\motorcycle.drm", gameObjectBytes(motorcycle)});
}

AnimSection framesClip(uint16_t frames) {
    AnimSection a;
    a.frameCount = frames;
    a.bones.resize(1);
    a.bones[0].channels[6] = AnimChannel::constant(1.0f);
    return a;
}

} // namespace qz::testkit
