// The posing of uber objects: spent ones hidden like removed objects, and
// the uber set whose own meshes are collapsed and left to the section
// posing while the script-object posing skips them.

#include "app/frame/SceneRefresh.h"

#include "FrameFakes.h"
#include "QuietInputs.h"
#include "game/world/World.h"
#include "script/RuntimeFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace qz::app {
namespace {

namespace st = script::test;
namespace sa = testkit::script;

constexpr int32_t kUid = 7;

/// One definition section: whether it can be damaged, its state count and
/// its model (model 0 is drawn by the object's own meshes; the others by
/// meshes of their own, which this fixture has not).
struct SectionDef {
    bool damageable = false;
    size_t states = 1;
    uint32_t model = 1;
};

class UberPosingTest : public testing::Test {
protected:
    testkit::TempDir dir;
    std::unique_ptr<vrx::BigfileSet> archive;
    std::unique_ptr<game::World> world = fixtures::emptyWorld();
    fixtures::FrameRenderer renderer;
    RenderSceneState state;
    PoseInputs in = fixtures::quietPose();
    bool fading = false;
    std::map<int32_t, int> stopped;      ///< removeOwner calls by uid
    std::vector<glm::mat4> bones;        ///< what the script gives object kUid

    void SetUp() override {
        // Object kUid is a script object of the world, so that the
        // script-object posing reaches it.
        const std::string list = testkit::writeObjectList({{1u, "door"}});
        testkit::writeArchive(dir / "bigfile.000",
                              {{"\\cr8\\pc-w\\objectlist.txt", std::vector<uint8_t>(list.begin(), list.end())}});
        archive = std::make_unique<vrx::BigfileSet>(dir.path(), 1u);
        world->script().loadPlayerScript(archive.get());
        sa::ScriptUnit unit;
        unit.classes = {st::scriptClass(101, "door", {}, {sa::member(1, 8)})};
        unit.intros.push_back(st::intro(kUid, 1, 101));
        world->script().syncUnits({st::unitRef("u1", unit, *world->script().archive())});
        ASSERT_NE(world->script().findObject(kUid), nullptr);

        for (int i = 0; i < 3; ++i) state.scene.meshes.push_back(fixtures::mesh("m" + std::to_string(i), 0, 3));
        state.objects.introMeshes[kUid] = {1, 2};
        in.fading = [this](int32_t) { return fading; };
        in.removeOwner = [this](int32_t uid) { ++stopped[uid]; };
        in.objectBoneMatrices = [this](int32_t uid) { return uid == kUid ? bones : std::vector<glm::mat4>{}; };
    }

    void setUber(int32_t uid, const std::vector<SectionDef>& sections, bool active, std::vector<int32_t> states) {
        formats::UberObject definition;
        for (const SectionDef& s : sections) {
            formats::UberSection section;
            section.damageable = s.damageable;
            section.model = s.model;
            section.stateTransitions.resize(s.states);
            section.stateEntries.resize(s.states);
            definition.sections.push_back(section);
        }
        // An object not made yet has a run-time record but no uber data entry.
        if (active) world->uber().blocksForTest()[uid] = definition;
        else world->uber().blocksForTest().erase(uid);
        game::UberState runtime;
        for (int32_t v : states) runtime.sections.push_back({.state = v});
        world->uber().statesForTest()[uid] = runtime;
    }

    void pose() { poseScene(state, *world, renderer, in); }

    size_t updatesOf(size_t mesh) const {
        size_t n = 0;
        for (const auto& u : renderer.updates) n += u.mesh == mesh ? 1 : 0;
        return n;
    }
    const std::vector<scene::Vertex>& lastUpdate(size_t mesh) const {
        for (auto it = renderer.updates.rbegin(); it != renderer.updates.rend(); ++it)
            if (it->mesh == mesh) return it->vertices;
        throw std::runtime_error("mesh never sent");
    }
    /// Every vertex of the last update of `mesh` sits on the mesh's first vertex.
    void expectCollapsed(size_t mesh) const {
        for (const scene::Vertex& v : lastUpdate(mesh))
            EXPECT_EQ(v.position, state.scene.meshes[mesh].vertices[0].position) << "mesh " << mesh;
    }
};

TEST_F(UberPosingTest, OnlyAnActiveObjectWithADamageableSectionAtStateZeroIsSpent) {
    const struct {
        const char* what;
        std::vector<SectionDef> sections;
        bool active;
        std::vector<int32_t> states;
        bool spent;
    } cases[] = {
        {"spent", {{false, 1}, {true, 1}}, true, {3, 0}, true},
        {"not made yet", {{true, 1}}, false, {0}, false},
        {"damageable section not at 0", {{true, 1}, {false, 1}}, true, {2, 0}, false},
        {"in transition", {{true, 1}}, true, {-1}, false},
        {"section beyond the runtime's list", {{false, 1}, {true, 1}}, true, {1}, false},
        {"section beyond the definition's list", {{false, 1}}, true, {1, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        state.hiddenSet.clear();
        stopped.clear();
        // States of 2 and more sections would put the object in the uber set;
        // with no states the spent rule is seen alone.
        std::vector<SectionDef> stateless = c.sections;
        for (SectionDef& s : stateless) s.states = 0;
        setUber(kUid, stateless, c.active, c.states);
        pose();
        EXPECT_EQ(state.hiddenSet.contains(kUid), c.spent);
        EXPECT_EQ(stopped[kUid], c.spent ? 1 : 0);
    }
}

TEST_F(UberPosingTest, ASpentObjectWaitsForItsFadeThenCollapsesOnce) {
    setUber(kUid, {{true, 0}}, true, {0});
    setUber(8, {{true, 0}}, true, {0}); // spent, but without meshes: left alone
    fading = true;
    pose();
    EXPECT_EQ(updatesOf(1), 0u);
    EXPECT_FALSE(state.hiddenSet.contains(kUid));

    fading = false;
    pose();
    pose();
    EXPECT_EQ(updatesOf(1), 1u);
    EXPECT_EQ(updatesOf(2), 1u);
    expectCollapsed(1);
    expectCollapsed(2);
    EXPECT_EQ(stopped[kUid], 1);
    EXPECT_EQ(stopped.count(8), 0u);
    EXPECT_EQ(state.hiddenSet, (std::set<int32_t>{kUid}));

    // Removed as well: still collapsed only once.
    in.removedObjects = [] { return std::set<int32_t>{kUid}; };
    pose();
    EXPECT_EQ(updatesOf(1), 1u);
    EXPECT_EQ(stopped[kUid], 1);
}

TEST_F(UberPosingTest, AGoneObjectsSectionMeshesCollapseWithItAlsoAfterARebuild) {
    // Object kUid has its own meshes and section 1's mesh 3; object 8 has
    // only section mesh 4. Both are removed: every one of their meshes
    // collapses, the section meshes through the section posing, and stays
    // so after the upload of a rebuilt scene.
    constexpr int32_t kSectionsOnly = 8;
    for (int i = 3; i < 5; ++i) state.scene.meshes.push_back(fixtures::mesh("m" + std::to_string(i), 0, 3));
    const auto index = [&] {
        state.objects.introMeshes[kUid] = {1, 2};
        state.objects.sections[{kUid, 1, -1}] = {3};
        state.objects.sections[{kSectionsOnly, 0, -1}] = {4};
    };
    index();
    setUber(kUid, {{false, 0}, {false, 0}}, true, {1, 1});
    setUber(kSectionsOnly, {{false, 0}}, true, {1});
    pose();
    for (size_t mesh : {3, 4}) {
        ASSERT_EQ(updatesOf(mesh), 1u) << mesh;
        EXPECT_NE(lastUpdate(mesh)[1].position, state.scene.meshes[mesh].vertices[0].position) << "shown " << mesh;
    }

    in.removedObjects = [] { return std::set<int32_t>{kUid, kSectionsOnly}; };
    pose();
    EXPECT_EQ(state.hiddenSet, (std::set<int32_t>{kUid, kSectionsOnly}));
    EXPECT_EQ(stopped[kSectionsOnly], 1) << "its effects stop like any gone object's";
    for (size_t mesh : {1, 2, 3, 4}) expectCollapsed(mesh);

    renderer.updates.clear();
    state.objects.rebuild(state.scene.meshes);
    index();
    reposeAfterUpload(state, renderer);
    pose();
    for (size_t mesh : {3, 4}) {
        EXPECT_EQ(updatesOf(mesh), 1u) << mesh;
        expectCollapsed(mesh);
    }
}

TEST_F(UberPosingTest, TheUberSetOwnsTheMeshesUntilTheObjectLeavesIt) {
    glm::mat4 open(1.0f);
    open[3] = glm::vec4(0.0f, 0.0f, 30.0f, 1.0f);
    bones = {open};
    pose(); // not an uber object yet: the script posing places it
    ASSERT_EQ(updatesOf(1), 1u);
    EXPECT_EQ(lastUpdate(1)[0].position, state.scene.meshes[1].vertices[0].position + glm::vec3(0, 0, 30));

    // Section 1 (two states) rests in state 0: the object joins the uber set
    // and its meshes collapse once; the script posing then leaves them be.
    setUber(kUid, {{false, 0}, {false, 2}}, true, {0, 0});
    pose();
    bones[0][3].z = 40.0f;
    pose();
    EXPECT_EQ(state.uberSet, (std::set<int32_t>{kUid}));
    EXPECT_EQ(updatesOf(1), 2u);
    expectCollapsed(1);
    expectCollapsed(2);
    EXPECT_FALSE(state.hiddenSet.contains(kUid));
    EXPECT_TRUE(stopped.empty());

    // It leaves (the section moves on): its cache entry, which still matched
    // the first pose, becomes one zero matrix, and the script posing poses it
    // again on that same first pose.
    world->uber().statesForTest()[kUid].sections[1].state = 1;
    bones[0][3].z = 30.0f;
    ASSERT_EQ(state.poseCache.at(kUid), bones);
    pose();
    EXPECT_TRUE(state.uberSet.empty());
    ASSERT_EQ(state.poseCache.at(kUid).size(), 1u);
    EXPECT_EQ(state.poseCache.at(kUid)[0], glm::mat4(0.0f));
    EXPECT_EQ(updatesOf(1), 2u);
    const size_t before = updatesOf(1);
    pose();
    EXPECT_EQ(updatesOf(1), before + 1);
    EXPECT_EQ(lastUpdate(1)[0].position, state.scene.meshes[1].vertices[0].position + glm::vec3(0, 0, 30));
    EXPECT_EQ(state.poseCache.at(kUid), bones);
}

TEST_F(UberPosingTest, TheUberSetNeedsStatesMeshesAndAVisibleObject) {
    const struct {
        const char* what;
        std::vector<SectionDef> sections;
        bool active;
        std::vector<int32_t> states;
        bool hiddenBefore;
        bool joins;
    } cases[] = {
        {"joins", {{false, 3}}, true, {0}, false, true},
        {"no states", {{false, 0}}, true, {0}, false, false},
        {"not at state 0", {{false, 3}}, true, {2}, false, false},
        {"not made yet", {{false, 3}}, false, {0}, false, false},
        {"already hidden", {{false, 3}}, true, {0}, true, false},
        {"beyond the runtime's sections", {{false, 0}, {false, 3}}, true, {0}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        state.uberSet.clear();
        state.hiddenSet.clear();
        if (c.hiddenBefore) state.hiddenSet.insert(kUid);
        renderer.updates.clear();
        setUber(kUid, c.sections, c.active, c.states);
        pose();
        EXPECT_EQ(state.uberSet.contains(kUid), c.joins);
        EXPECT_EQ(updatesOf(1), c.joins ? 1u : 0u);
    }
    // An object without meshes in the index never joins.
    setUber(9, {{false, 3}}, true, {0});
    pose();
    EXPECT_FALSE(state.uberSet.contains(9));
}

TEST_F(UberPosingTest, TheOwnMeshesOfAnObjectInTheSetAreDrawnAsItsSectionOfModelZero) {
    // Section 1 has model 0, so the object's own meshes draw it: with no
    // joint it stands at its placement; hidden, they stay collapsed.
    setUber(kUid, {{false, 0, 1}, {false, 2, 0}}, true, {0, 0});
    pose();
    ASSERT_EQ(state.uberSet, (std::set<int32_t>{kUid}));
    EXPECT_EQ(updatesOf(1), 2u) << "collapsed as it joins, then posed";
    EXPECT_EQ(lastUpdate(1)[1].position, state.scene.meshes[1].vertices[1].position);
    pose();
    EXPECT_EQ(updatesOf(1), 2u) << "posed again only when its section moves";

    renderer.updates.clear();
    state.uberSet.clear();
    world->uber().statesForTest()[kUid].sections[1].hidden = true;
    pose();
    EXPECT_EQ(updatesOf(1), 1u);
    expectCollapsed(1);
}

TEST_F(UberPosingTest, AnUploadOfARebuiltSceneCollapsesTheSetsAgainAndPosesScriptObjectsAgain) {
    // Object kUid in the uber set (collapsed), object 8 removed (hidden,
    // collapsed), script object 9 posed: the upload of a rebuilt scene
    // draws all three from their scene vertices again.
    constexpr int32_t kHidden = 8;
    for (int i = 3; i < 5; ++i) state.scene.meshes.push_back(fixtures::mesh("m" + std::to_string(i), 0, 3));
    state.objects.introMeshes[kHidden] = {3};
    setUber(kUid, {{false, 0}, {false, 2}}, true, {0, 0});
    in.removedObjects = [] { return std::set<int32_t>{kHidden}; };
    pose();
    ASSERT_EQ(state.uberSet, (std::set<int32_t>{kUid}));
    ASSERT_EQ(state.hiddenSet, (std::set<int32_t>{kHidden}));
    state.poseCache[9] = {glm::mat4(1.0f)};

    renderer.updates.clear();
    state.objects.rebuild(state.scene.meshes); // as the rebuild does, which empties the index's own records
    state.objects.introMeshes[kUid] = {1, 2};
    state.objects.introMeshes[kHidden] = {3};
    reposeAfterUpload(state, renderer);
    EXPECT_EQ(updatesOf(1), 1u);
    EXPECT_EQ(updatesOf(2), 1u);
    EXPECT_EQ(updatesOf(3), 1u);
    expectCollapsed(1);
    expectCollapsed(2);
    expectCollapsed(3);
    EXPECT_TRUE(state.poseCache.empty()) << "script objects are posed again on their next matrices";
    EXPECT_EQ(stopped[kHidden], 1) << "the removed object's effects were stopped once, not again";
    EXPECT_EQ(state.uberSet, (std::set<int32_t>{kUid}));
    EXPECT_EQ(state.hiddenSet, (std::set<int32_t>{kHidden}));
}

} // namespace
} // namespace qz::app
