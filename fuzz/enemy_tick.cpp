// The enemy behaviour over a fuzzed saved enemy state: the input is the
// JSON text of one saved enemy (skipped when it does not parse or is
// refused). An armed, jumping, flanking enemy of that state is ticked for a
// second on a floor with a wall, a nav grid with a link and cover points,
// with the player close by; nothing may crash and the mode stays a mode.
#include "Check.h"
#include "QuadMesh.h"
#include "game/ai/Enemies.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

namespace {

using namespace qz;
using namespace qz::game::ai;
using fuzz::check;

anim::Clip clip(float perFrame) {
    anim::Clip c;
    c.frameCount = 8;
    c.frameTicks = 100;
    c.tracks.resize(1);
    for (int i = 0; i < 8; ++i) c.tracks[0].channels[7].push_back(-perFrame * float(i));
    return c;
}

std::shared_ptr<const EnemyType> fighterType() {
    auto t = std::make_shared<EnemyType>();
    t->idleClip = "idle";
    t->alertIdleClip = "alert";
    t->walkClip = "walk";
    t->runClip = "run";
    t->attackClip = "attack";
    t->deathClip = "death";
    t->sleepStartClip = "sleep";
    t->sleepLoopClip = "sleep";
    t->sleepEndClip = "sleep";
    t->landClip = "land";
    t->riseClip = "rise";
    t->knockClips = {"knock", "getup"};
    t->dodgeClips = {"dodge", "dodge"};
    t->dodgeDistance = 300.0f;
    t->dodgeTriggerRange = 2000.0f;
    t->jumpAcross = {"jump", "jump", "jump"};
    t->linkMask = 1;
    t->weaponObjectId = 1;
    t->lungeRecord = 0;
    t->flankEnabled = true;
    t->flankSearchRadius = 3000.0f;
    t->flankMaxScore = 1.0e9f;
    t->searchDuration = 3.0f;
    t->searchStep = 400.0f;
    t->searchVariants = {{"idle", 1, 0.1f, 0.3f}};
    t->idleVariants = {{"idle", 2, 0.1f, 0.2f}, {"alert", 1, 0.0f, 0.5f}};
    t->investigateClip = "walk";
    t->hasRagdoll = true;
    t->ragdoll.bones = {physics::RagdollBone{}};
    FireRecord lunge;
    lunge.attackClip = "attack";
    lunge.cooldown = 1.0f;
    FireRecord gun;
    gun.fireClip = "fire";
    gun.reloadClip = "reload";
    gun.burst = 3;
    gun.interval = 1;
    gun.damage = 5.0f;
    gun.maxAngle = 3.0f;
    t->fireRecords = {lunge, gun};
    for (const char* name : {"idle", "alert", "attack", "death", "sleep", "land", "rise", "knock", "getup", "dodge",
                             "jump", "fire", "reload", "combat_idle_crouch"})
        t->clips[name] = clip(0.0f);
    t->clips["walk"] = clip(15.0f);
    t->clips["run"] = clip(40.0f);
    return t;
}

NavMesh grid() {
    NavMesh m;
    m.radius = 100.0f;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            NavPolygon p;
            const float x0 = -2000.0f + 1000.0f * float(i), y0 = -2000.0f + 1000.0f * float(j);
            p.vertices = {{x0, y0, 0}, {x0 + 1000, y0, 0}, {x0 + 1000, y0 + 1000, 0}, {x0, y0 + 1000, 0}};
            p.planePoint = {x0 + 500, y0 + 500, 0};
            p.planeNormal = {0, 0, 1};
            p.boundsMin = {x0, y0};
            p.boundsMax = {x0 + 1000, y0 + 1000};
            p.ccw = true;
            const auto at = [](int a, int b) { return a < 0 || b < 0 || a > 3 || b > 3 ? -1 : b * 4 + a; };
            p.neighbours = {at(i, j - 1), at(i + 1, j), at(i, j + 1), at(i - 1, j)};
            m.polygons.push_back(p);
        }
    NavLink link;
    link.edgeA = {glm::vec3(-1000, -500, 0), glm::vec3(-1000, 500, 0)};
    link.edgeB = {glm::vec3(1000, -500, 0), glm::vec3(1000, 500, 0)};
    link.fromPolygon = 5;
    link.toPolygon = 7;
    link.forward = link.backward = true;
    link.kind = 1;
    link.costFactor = 0.5f;
    m.links = {link};
    return m;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const nlohmann::json j = nlohmann::json::parse(data, data + size, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return 0;
    EnemyState state;
    try {
        state = Enemies::readEnemyState(j);
    } catch (const std::exception&) { // a refused state (the reader's own or the JSON library's error)
        return 0;
    }
    static const std::shared_ptr<const EnemyType> type = fighterType();
    collision::CollisionMesh mesh;
    fuzz::addQuad(mesh, {-3000, -3000, 0}, {3000, -3000, 0}, {3000, 3000, 0}, {-3000, 3000, 0});
    fuzz::addQuad(mesh, {500, -200, 0}, {500, 200, 0}, {500, 200, 400}, {500, -200, 400});
    mesh.buildBih();
    Enemies set;
    set.navByLayer[1] = grid();
    for (const glm::vec3 p : {glm::vec3(300, 300, 0), glm::vec3(-800, 900, 0), glm::vec3(1200, -400, 0)}) {
        CoverPoint c;
        c.transform[3] = glm::vec4(p, 1.0f);
        c.arcHalfAngle = 60.0f;
        c.height = 200.0f;
        set.coverPoints.push_back(c);
    }
    Enemy& e = set.createEnemy(std::shared_ptr<const EnemyType>(type), 9, false, glm::vec3(0.0f), 0.0f, glm::vec2(0.0f));
    Enemy& other = set.createEnemy(std::shared_ptr<const EnemyType>(type), 10, false, glm::vec3(-500.0f, 0.0f, 0.0f), 0.0f, glm::vec2(0.0f));
    other.state.health = 50.0f;
    e.state = state;
    e.routes = {{RoutePoint{glm::vec3(-1000, 0, 0), glm::vec3(0, 1, 0), 1, 2}, RoutePoint{glm::vec3(1000, 0, 0)}}};
    e.territories = {Territory{glm::vec3(0.0f), 800.0f, 1500.0f}};
    const Target target{glm::vec3(700.0f, 100.0f, 0.0f), true, 180.0f, 40.0f, false};
    const DamageCallback damage = [](float, glm::vec3, int) { return true; };
    const WaterBox water[] = {{glm::vec3(-3000, -3000, -500), glm::vec3(3000, 3000, 50)}};
    for (int i = 0; i < 60; ++i) {
        set.tick(mesh, water, target, damage, 1.0f / 60.0f);
        check(other.state.mode >= 0 && other.state.mode <= 22);
    }
    return 0;
}
