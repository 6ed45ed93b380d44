// The sample install's enemies, on the runner's render model, and the
// arena unit they are made for.
#include "support/sample/SampleEnemies.h"
#include "support/sample/SampleGround.h"
#include "support/sample/SampleProps.h"

#include "support/ai/EnemyRecords.h"
#include "support/fx/FxObject.h"
#include "support/level/LevelUnitIntro.h"
#include "support/level/LevelUnitNav.h"
#include "support/sample/SampleTour.h"
#include "support/sample/SampleUnit.h"
#include "support/scene/ModelFile.h"

#include <array>
#include <numbers>
#include <string>
#include <vector>

namespace qz::testkit {
namespace {

/// The enemies' clips, in animation list order; the gunner has all of them.
constexpr const char* kGruntClips[] = {"idle", "walk", "run", "simple_attack", "hit", "death_static", "death_shot",
                                       "jump_loop"};
constexpr const char* kGunnerClips[] = {"combat_fire", "combat_reload", "combat_stand_to_crouch",
                                        "combat_idle_crouch", "combat_crouch_to_stand"};
constexpr int16_t kFirstClipId = 5100;
constexpr uint32_t kPhysicsModelId = 5090;
constexpr uint32_t kBodyLookId = 5150; ///< the body's material; its texture is 5151

/// The runner's chain (root, spine, head, arm) standing in z, in world
/// units: its offsets turned from y up to z up and scaled by 100.
PhysicsModelRecord enemyChain(bool armed) {
    PhysicsModelRecord model;
    model.dtpId = kPhysicsModelId;
    model.headerSize = 104;
    model.renderResource = sample::kRunnerModelId;
    PhysicsSegmentRecord root, spine, head, arm;
    root.boundsMin = {-30, -30, 0};
    root.boundsMax = {30, 30, 160};
    spine.offset = {0, 0, 90};
    spine.parent = 0;
    head.offset = {0, 0, 70};
    head.parent = 1;
    arm.offset = {30, 0, 50};
    arm.parent = 1;
    if (armed) arm.markers = {{.id = sample::kGunnerMuzzleMarker, .extra = 0, .position = {20, 0, -10}, .angles = {0, 0, 0}}};
    model.segments = {root, spine, head, arm};
    return model;
}

/// The enemy's body around its chain (root at the feet, spine 90 above, head
/// 70 above that, the arm bone 30 aside and 50 up the spine): the legs on the
/// root, the torso and the other arm on the spine, the head, the arm.
std::vector<PropBox> enemyBody() {
    return {{{-18, -10, 0}, {-4, 10, 88}, 0},   {{4, -10, 0}, {18, 10, 88}, 0},
            {{-24, -14, 88}, {24, 14, 160}, 1}, {{-11, -11, 162}, {11, 11, 188}, 2},
            {{26, -6, 80}, {38, 6, 145}, 3},    {{-38, -6, 80}, {-26, 6, 145}, 1}};
}

/// One clip of `frames` frames of 1/30 s.
AnimSection clipOf(const std::string& name) {
    AnimSection a;
    a.frameCount = 10;
    a.frameTicks = 100;
    a.bones.resize(4);
    std::vector<float> step;
    if (name == "walk" || name == "run") {
        // Root motion: 15 (walk) or 40 (run) units a frame forward, along
        // the model's -y (its +x is its left).
        const float speed = name == "walk" ? 15.0f : 40.0f;
        for (int i = 0; i < 10; ++i) step.push_back(-speed * float(i));
        a.bones[0].channels[7] = AnimChannel::raw(step);
    } else if (name == "death_static") {
        // Falls on its back: the root turned a quarter turn about x.
        a.bones[0].channels[0] = AnimChannel::pieceWise(0.0f, {9}, {1.5707964f});
    } else if (name == "idle" || name == "combat_idle_crouch") {
        a.bones[1].channels[0] = AnimChannel::pieceWise(0.0f, {5, 4}, {0.05f, -0.05f});
    } else {
        // Every other clip swings the arm and keeps the body standing.
        a.bones[3].channels[1] = AnimChannel::pieceWise(0.0f, {5, 4}, {0.6f, -0.6f});
    }
    return a;
}

EnemyBlock healthBlock() { return healthRecord({100, 150, 200}, 60); }

/// The enemy data of one enemy, clip references by animation list index.
void addEnemyData(EnemyObjectFile& file, bool armed) {
    const auto ref = [](uint16_t index) { return clipRef(index); };
    std::vector<EnemyBlock>& blocks = file.blocks;
    const auto add = [&](EnemyBlock b) {
        blocks.push_back(std::move(b));
        return blocks.size() - 1;
    };
    // 0 the enemy data record, 1 the type's own tuning block, 2 its parent.
    add(enemyDataRecord({.enemyClass = 1, .locomotion = 0, .flankSearchRadius = 1500, .firstBlock = 1,
                         .radius = 60.0f}));
    add(tuningBlock({}, 2));
    add(tuningBlock({}));
    const auto slot = [&](size_t block, uint32_t number, EnemyBlock record) {
        const size_t at = add(std::move(record));
        pointAt(blocks[block], number, at);
        return at;
    };
    // The parent block carries what both enemies share.
    slot(2, 48, visionRecord({.nearCone = {800, 120, 60}, .thirdCone = {0, 0, 0}, .farCone = {3000, 50, 30},
                              .senseRadius = 200, .noSightRay = 0}));
    slot(2, 60, healthBlock());
    slot(2, 332, linkFlags(0x0001));
    const size_t melee = slot(1, 104, attackRecord({.cooldownMs = 800, .attack = ref(3), .damage = 40,
                                                    .damageKind = 1, .maxAngle = 45}));
    if (armed) {
        slot(1, 108, attackRecord({.cooldownMs = 2000, .fire = ref(8), .reload = ref(9), .firstDelay = 10,
                                   .burst = 3, .interval = 6, .damage = 12, .damageKind = 1, .maxAngle = 20}));
        slot(1, 32, weaponRecord(uint16_t(sample::kEnemyRifleId), -int16_t(sample::kGunnerMuzzleMarker)));
    }
    slot(1, 100, bodyRecord({.ragdollRetryFrames = 120, .downFrames = 0, .deathImpulse = 250,
                             .deathReactions = {{.clip = ref(5), .minFrames = 0, .maxFrames = 30, .direction = 1},
                                                {.clip = ref(6), .minFrames = 0, .maxFrames = 30, .direction = 5}}}));
    const size_t patrol = slot(1, 72, patrolRecord(0));
    const size_t patrolMove = add(moveRecord({.clip = ref(1), .radiusA = 80, .radiusB = 120}));
    pointAt(blocks[patrol], 0, patrolMove);
    pointAt(blocks[patrol], 16, melee);
    const size_t investigate = slot(1, 76, investigateRecord(kNoClip, kNoClip, 3000));
    pointAt(blocks[investigate], 8, add(moveRecord({.clip = ref(1), .radiusA = 100})));
    const size_t search = slot(1, 216, searchRecord(kNoClip, 240));
    pointAt(blocks[search], 0, add(moveRecord({.clip = ref(2), .radiusA = 150})));
}

/// The arena's grid lines: the floor is cut around the wall's and the
/// step's footprints, each grown by the layer's agent radius of 100.
constexpr float kGridX[] = {-3000, -700, 700, 1400, 2600, 3000};
constexpr float kGridY[] = {-3000, -1100, 100, 350, 650, 3000};
constexpr int kCells = 5;

bool isHole(int i, int j) { return (i == 1 && j == 3) || (i == 3 && j == 1); }

NavPolyRecord level(float x0, float y0, float x1, float y1, float z) {
    NavPolyRecord p;
    p.vector0 = {(x0 + x1) / 2, (y0 + y1) / 2, z};
    p.vector12 = {0, 0, 1};
    p.vertices = {{{x0, y0, z}}, {{x1, y0, z}}, {{x1, y1, z}}, {{x0, y1, z}}};
    return p;
}

/// Layer 1: the floor cells (each edge linked to the cell across it), then
/// the top of the step, shrunk by the radius.
NavGraphRecord arenaNavigation() {
    NavNodeRecord node;
    node.id = 1;
    node.value20 = 100;
    std::array<std::array<int, kCells>, kCells> index{};
    for (int j = 0; j < kCells; ++j)
        for (int i = 0; i < kCells; ++i) {
            index[size_t(j)][size_t(i)] = isHole(i, j) ? -1 : int(node.polys.size());
            if (!isHole(i, j)) node.polys.push_back(level(kGridX[i], kGridY[j], kGridX[i + 1], kGridY[j + 1], 0));
        }
    node.polys.push_back(level(1600, -900, 2400, -100, 150));
    const auto at = [&](int i, int j) { return i < 0 || j < 0 || i >= kCells || j >= kCells ? -1 : index[size_t(j)][size_t(i)]; };
    for (int j = 0; j < kCells; ++j)
        for (int i = 0; i < kCells; ++i) {
            const int p = at(i, j);
            if (p < 0) continue;
            const int across[4] = {at(i, j - 1), at(i + 1, j), at(i, j + 1), at(i - 1, j)};
            for (size_t e = 0; e < 4; ++e)
                if (across[e] >= 0) node.polys[size_t(p)].vertices[e].link = navPolyOffset(node, size_t(across[e]));
        }
    NavGraphRecord graph;
    graph.nodes = {node};
    return graph;
}

/// The link up the step's west side: from the floor at x = 1400 to the
/// step's top at x = 1600, kind bit 0, usable both ways.
NavLinkRecord stepLink() {
    NavLinkRecord link;
    link.maskBytes[0] = 1;
    link.params = {50.0f, 0.0f, 0.0f, 1.0f};
    // The file's points: the near edge, then the far edge's second and first.
    link.points = {{{1400, -700, 0}, 1}, {{1400, -300, 0}, 0}, {{1600, -300, 150}, 1}, {{1600, -700, 150}, 0}};
    return link;
}

PlannerPointRecord plannerPoint(glm::vec3 at, glm::vec3 facing, uint8_t action, uint32_t flags) {
    PlannerPointRecord p;
    p.matrix[1] = glm::vec4(-facing, 0.0f);
    p.matrix[0] = glm::vec4(-facing.y, facing.x, 0.0f, 0.0f);
    p.matrix[3] = glm::vec4(at, 1.0f);
    p.byte64 = action;
    p.value68 = 1.0f;
    p.value72 = 30.0f;
    p.value76 = 180.0f;
    p.value80 = flags;
    return p;
}

/// Planner list 0: four patrol points round the wall (turning on arrival at
/// the corners), then two cover points behind it, facing the wall.
PlannerRecord arenaPlanner() {
    PlannerRecord r;
    r.points = {plannerPoint({-1000, 100, 0}, {1, 0, 0}, 0, 2), plannerPoint({1000, 100, 0}, {0, 1, 0}, 0, 2),
                plannerPoint({1000, 1000, 0}, {-1, 0, 0}, 0, 2), plannerPoint({-1000, 1000, 0}, {0, -1, 0}, 0, 2),
                plannerPoint({-300, 750, 0}, {0, -1, 0}, 3, 0), plannerPoint({300, 750, 0}, {0, -1, 0}, 3, 0)};
    return r;
}

/// The faces of a box from `low` to `high` without its bottom.
void addBox(CollisionMeshRecord& mesh, glm::vec3 low, glm::vec3 high) {
    const uint32_t base = uint32_t(mesh.vertices.size());
    for (int k = 0; k < 8; ++k)
        mesh.vertices.push_back({k & 1 ? high.x : low.x, k & 2 ? high.y : low.y, k & 4 ? high.z : low.z});
    const uint32_t quads[5][4] = {{4, 5, 7, 6}, {0, 1, 5, 4}, {1, 3, 7, 5}, {3, 2, 6, 7}, {2, 0, 4, 6}};
    for (const auto& q : quads) {
        mesh.faces.push_back({{base + q[0], base + q[1], base + q[2]}, 0, 0x01});
        mesh.faces.push_back({{base + q[0], base + q[2], base + q[3]}, 0, 0x01});
    }
}

/// The "player" object of the object list (no section file of its own).
constexpr uint32_t kArenaDataId = 5180;
constexpr uint32_t kGeneratorBaseId = 8600;

/// An intro at `at` (unit space) whose body faces +x (`yaw` 0).
IntroRecord arenaIntro(uint16_t object, int32_t uid, const float (&at)[3]) {
    IntroRecord r;
    r.objectId = object;
    r.uid = uid;
    r.position = {at[0], at[1], at[2]};
    r.rotation = {0.0f, 0.0f, std::numbers::pi_v<float> / 2.0f};
    return r;
}

} // namespace

LevelUnitRecord sampleArena() {
    LevelUnitRecord u;
    u.unitOrigin = {sample::kArenaOrigin[0], sample::kArenaOrigin[1], sample::kArenaOrigin[2]};
    u.planners = {arenaPlanner()};
    u.navGraph = arenaNavigation();
    u.navLinks = {stepLink()};
    IntroRecord grunt = arenaIntro(uint16_t(sample::kGruntId), sample::kArenaGruntUid, sample::kArenaGruntAt);
    grunt.dtp = Place{kArenaDataSection, 0};
    u.introsA = {arenaIntro(sample::kPlayerObjectId, sample::kArenaPlayerUid, sample::kArenaPlayerAt), grunt,
                 arenaIntro(uint16_t(sample::kGunnerId), sample::kArenaGunnerUid, sample::kArenaGunnerAt),
                 arenaIntro(uint16_t(sample::kGruntGeneratorId), sample::kArenaGeneratorUid,
                            sample::kArenaGeneratorAt)};
    DrmSection data;
    data.type = 7;
    data.id = kArenaDataId;
    u.sections = {data};
    u.portals = tourPortals("sample_arena", u.unitOrigin); // west to the objects, east to the track
    return u;
}

void addArenaData(ComposedLevelUnit& arena) {
    // The grunt's route: planner list 0's four patrol points, looped (policy 0).
    IntroDataRecord route;
    route.planner = arena.layout.planners;
    route.firstList = IntroIndexListRecord{.flag = 0, .indices = {0, 1, 2, 3}};
    route.value136 = 0;
    appendIntroData(arena.file, kArenaDataSection, route);
}

DrmFile sampleGruntGenerator() {
    DrmFile file;
    file.sections.push_back(objectSection({1, kGeneratorBaseId, std::nullopt, std::nullopt, 12}));
    DrmSection base;
    base.type = 7;
    base.id = kGeneratorBaseId;
    base.data.assign(224, 0);
    for (size_t k = 0; k < 4; ++k) base.data[k] = uint8_t(kObjectNeverDrawn >> (8 * k)); // a spawner, never drawn
    base.data[222] = uint8_t(sample::kGruntId & 0xFF);
    base.data[223] = uint8_t(sample::kGruntId >> 8);
    file.sections.push_back(base);
    return file;
}

UnitCollisionRecord sampleArenaCollision() {
    UnitCollisionRecord c;
    c.modelFlags = {0};
    CollisionMeshRecord mesh;
    // The group origin cancels the unit origin that the collision reader
    // adds, so that the floor, the wall and the step lie where the intros
    // and the nav layer put the enemies and the player.
    mesh.origin = -glm::vec3(sample::kArenaOrigin[0], sample::kArenaOrigin[1], sample::kArenaOrigin[2]);
    mesh.vertices = {{-3000, -3000, 0}, {3000, -3000, 0}, {3000, 3000, 0}, {-3000, 3000, 0}};
    mesh.faces = {CollisionFaceRecord{{0, 1, 2}, 0, 0x01}, CollisionFaceRecord{{0, 2, 3}, 0, 0x01}};
    addBox(mesh, {-600, 450, 0}, {600, 550, 400}); // the wall, 1200 x 100 x 400
    addBox(mesh, {1500, -1000, 0}, {2500, 0, 150}); // the step, 150 high
    c.groups = {TerrainGroupRecord{.model = 0, .mesh = mesh}};
    return c;
}

void addSampleEnemies(SampleInstall& install) {
    install.bigfile.push_back({sample::kGrunt, enemyObjectBytes(sampleEnemyObject(false))});
    install.bigfile.push_back({sample::kGunner, enemyObjectBytes(sampleEnemyObject(true))});
    appendObjectListEntry(install, sample::kGruntId, "Sample_Grunt");
    appendObjectListEntry(install, sample::kGunnerId, "Sample_Gunner");
    appendObjectListEntry(install, sample::kEnemyRifleId, "wp_assault_rifle");
    appendObjectListEntry(install, sample::kGruntGeneratorId, "Sample_Grunt_Generator");
    install.bigfile.push_back({sample::kGruntGenerator, writeDrm(sampleGruntGenerator())});
    LevelUnitRecord record = sampleArena();
    const UnitCollisionRecord collision = sampleArenaCollision();
    addCollisionGround(record, collision, groundLook(9730, {185, 125, 95}, {110, 110, 125}));
    ComposedLevelUnit arena = composeLevelUnit(record);
    addArenaData(arena);
    addUnitCollision(arena, collision);
    install.bigfile.push_back({sample::kArena, writeDrm(arena.file)});
}

EnemyObjectFile sampleEnemyObject(bool armed) {
    EnemyObjectFile file;
    file.object.physics.models = {enemyChain(armed)};
    std::vector<std::string> names(std::begin(kGruntClips), std::end(kGruntClips));
    if (armed) names.insert(names.end(), std::begin(kGunnerClips), std::end(kGunnerClips));
    for (size_t k = 0; k < names.size(); ++k) {
        const int16_t id = int16_t(kFirstClipId + k);
        file.object.animations.push_back({uint16_t(id), 0, names[k]});
        file.object.sections.push_back(animationDrmSection(uint32_t(id), clipOf(names[k])));
        file.clipTable.push_back(int16_t(k));
    }
    // The body the chain above drives, in a colour of its own per enemy.
    const ModelFile body = propModel(sample::kRunnerModelId, kBodyLookId, enemyBody(),
                                     armed ? std::array<uint8_t, 3>{70, 120, 60} : std::array<uint8_t, 3>{190, 70, 50});
    for (DrmSection& s : composeModelFile(body).sections) file.object.sections.push_back(std::move(s));
    PhysicsRagdollRecord ragdoll;
    ragdoll.totalMass = 80;
    ragdoll.bones = {PhysicsRagdollBoneRecord{.startBone = 0, .endBone = 1, .parent = -1, .massPercent = 60, .radius = 25,
                                              .jointKind = 0},
                     PhysicsRagdollBoneRecord{.startBone = 1, .endBone = 2, .parent = 0, .massPercent = 40, .radius = 15,
                                              .jointKind = 3, .limits = {-0.5f, 0.5f, 0, 0, 0.7f}}};
    file.ragdoll = ragdoll;
    addEnemyData(file, armed);
    return file;
}

} // namespace qz::testkit
