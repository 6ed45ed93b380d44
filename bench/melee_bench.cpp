// The melee step's tracking of released objects.
// - MeleeTrackReleased: the released-object pass of one melee step (speeds
//   from the body matrices, impacts against 20 targets, the impact triggers
//   of nearby uber sections) for 50 thrown crates flying at 600 units a
//   second among 200 attached pieces, 50 of them uber objects with a
//   damageable section; "of_step" is that time as a share of the 1/60 s
//   step (goal: at most 0.01). The body matrices come from a lookup of
//   their own (the physics scene's part is not measured).
#include "game/world/World.h"
#include "scene/UnitLevel.h"
#include "game/world/combat/MeleeStep.h"

#include "support/anim/GameObject.h"
#include "support/archive/Archive.h"
#include "support/archive/ObjectData.h"
#include "support/collision/CollisionMeshes.h"
#include "support/sample/SampleMelee.h"
#include "support/script/ScriptModel.h"
#include "vrx/ObjectListPath.h"
#include "formats/ObjectList.h"

#include <benchmark/benchmark.h>

#include <glm/gtc/matrix_transform.hpp>

#include <deque>
#include <memory>
#include <vector>

namespace {

using namespace qz;
namespace sa = testkit::script;

constexpr int kTracked = 50;
constexpr int kPieces = 200;
constexpr int kUberPieces = 50;
constexpr int kTargets = 20;
constexpr float kDt = 1.0f / 60.0f;

class FarTarget final : public game::Damageable {
public:
    explicit FarTarget(glm::vec3 at) : at_(at) {}
    glm::vec3 position() const override { return at_; }
    float radius() const override { return 60.0f; }
    float height() const override { return 400.0f; }
    float health() const override { return 1e9f; }
    void applyDamage(const game::DamageEvent&) override {}

private:
    glm::vec3 at_;
};

struct MeleeScene {
    testkit::TempDir dir;
    std::unique_ptr<vrx::BigfileSet> archive;
    game::World world{collision::CollisionMesh{}, nullptr, game::Spawn{}, game::PlayerTuning{}};
    std::deque<FarTarget> targets;
    std::vector<glm::vec3> at;

    MeleeScene() {
        const std::string list = testkit::writeObjectList({{1040, "hx_crate"}});
        testkit::writeArchive(dir / "bigfile.000",
                              {{qz::vrx::kObjectListPath, std::vector<uint8_t>(list.begin(), list.end())},
                               {"pc-w\\hx_crate.drm", testkit::gameObjectBytes(testkit::crateObject())}});
        archive = std::make_unique<vrx::BigfileSet>(dir.path(), 1u);
        world.script().loadPlayerScript(archive.get());
        sa::ScriptUnit unit;
        sa::ClassDef cls;
        cls.id = 101;
        cls.name = "portablebase";
        unit.classes = {cls};
        for (int k = 0; k < kTracked; ++k) {
            sa::UnitIntro intro;
            intro.record.uid = 1000 + k;
            intro.record.objectId = 1040;
            intro.record.value124 = cls.id;
            unit.intros.push_back(intro);
            at.emplace_back(-2000.0f, float(k) * 80.0f - 2000.0f, 100.0f);
        }
        script::UnitRef ref;
        ref.name = "u1";
        ref.drm = std::make_shared<const vrx::Drm>(vrx::parseDrm(sa::writeScriptUnit(unit)));
        ref.level = std::make_shared<const qz::formats::Level>(qz::scene::loadUnitLevel(*ref.drm));
        ref.objectNames = std::make_shared<const qz::formats::ObjectNames>(*qz::formats::readObjectList(*archive));
        world.script().syncUnits({ref});
        for (int k = 0; k < kTracked; ++k) world.script().findObject(1000 + k)->loose = true;
        addPieces();
        for (int k = 0; k < kTargets; ++k)
            world.combat().damageables().push_back(&targets.emplace_back(glm::vec3(9000.0f, float(k) * 300.0f, 0.0f)));
    }

    void addPieces() {
        const glm::vec3 a(-30, -30, 0), b(30, -30, 0), c(30, 30, 0), d(-30, 30, 80);
        auto box = std::make_shared<collision::CollisionMesh>(testkit::meshOf({{a, b, c}, {a, c, d}}));
        formats::UberObject block;
        formats::UberSection section;
        formats::UberTransition never;
        never.targetState = 1;
        never.triggerKind = 7;
        never.triggerValue = 1000000; // faster than anything here
        section.transitions = {never};
        section.stateTransitions = {{0}, {}};
        section.stateEntries = {{}, {}};
        section.damageable = true;
        block.sections = {section};
        for (int k = 0; k < kPieces; ++k) {
            const int uid = 5000 + k;
            const glm::vec3 p(float(k % 20) * 200.0f - 2000.0f, float(k / 20) * 400.0f - 2000.0f, 0.0f);
            world.units().collision().pieces.push_back({uint32_t(uid), box, glm::translate(glm::mat4(1.0f), p)});
            if (k % (kPieces / kUberPieces) != 0) continue;
            world.uber().blocksForTest()[uid] = block;
            game::UberSectionState s;
            s.state = 0;
            world.uber().statesForTest()[uid].sections = {s};
        }
    }
};

void BM_MeleeTrackReleased(benchmark::State& state) {
    MeleeScene scene;
    game::World& w = scene.world;
    std::vector<glm::vec3> at = scene.at;
    const game::BodyMatrix bodies = [&at](int uid) -> std::optional<glm::mat4> {
        return glm::translate(glm::mat4(1.0f), at[std::size_t(uid - 1000)]);
    };
    for (int k = 0; k < kTracked; ++k) w.combat().melee().lastPos[1000 + k] = at[std::size_t(k)];
    for (auto _ : state) {
        for (int k = 0; k < kTracked; ++k) {
            glm::vec3& p = at[std::size_t(k)];
            p.x = p.x > 2000.0f ? -2000.0f : p.x + 600.0f * kDt;
            w.combat().melee().thrown[1000 + k] = 1.5f;
        }
        game::trackReleased(w.combat(), w.combatView(), w.combatHost(), kDt, bodies);
    }
    if (w.combat().melee().lastPos.size() != std::size_t(kTracked)) state.SkipWithError("tracking ended");
    state.counters["of_step"] =
        benchmark::Counter(1.0 / 60.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MeleeTrackReleased);

} // namespace
