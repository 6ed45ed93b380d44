// Breakable data read from object files, and breakables at run time on a
// World: hits, contact, timed and hold stages, the shatter and the refresh.

#include "UberFixture.h"

#include "game/world/objects/breakables/BreakableData.h"
#include "support/level/SamplePortables.h"
#include "support/physics/BreakableRecord.h"
#include "support/physics/PhysicsModel.h"

#include <gtest/gtest.h>

namespace qz::game {
namespace {

using testkit::BreakableConditionRecord;
using testkit::BreakableRecord;
using testkit::BreakableStageRecord;

/// An object file of kind `kind` (magic `magic`) with two piece models and
/// the breakable fields of `record`.
testkit::DrmFile breakableFile(const BreakableRecord& record, uint16_t kind = 30, uint16_t magic = 0xB00B,
                               bool secondMissing = false) {
    testkit::PhysicsObjectRecord object;
    object.data = testkit::PhysicsDataBlock{.kind = kind, .magic = magic};
    testkit::PhysicsModelRecord model;
    testkit::PhysicsSegmentRecord segment;
    segment.boxes = {testkit::PhysicsBoxRecord{.size = {10, 10, 10}}};
    model.segments = {segment};
    object.models = {model, model};
    object.models[1].dtpId = 501;
    object.models[1].withDtp = !secondMissing; // listed, but no section holds it
    testkit::DrmFile file = testkit::objectPhysicsDrm(object);
    testkit::addBreakableRecord(file, record);
    return file;
}

std::optional<BreakableData> load(const testkit::DrmFile& file) {
    const vrx::Drm drm = vrx::parseDrm(testkit::writeDrm(file));
    return loadBreakableData(drm);
}

std::string loadError(const testkit::DrmFile& file) {
    try {
        load(file);
    } catch (const vrx::FormatError& e) {
        return e.what();
    }
    return "";
}

BreakableRecord plain() {
    BreakableRecord r;
    r.pieceModels = {1};
    r.stages = {BreakableStageRecord{.kind = 2, .delay = 30}};
    r.conditions = {BreakableConditionRecord{.triggers = 0x08, .stage = 0}};
    return r;
}

TEST(BreakableData, ReadsTheRecordAndSharesStagesBetweenConditions) {
    BreakableRecord r;
    r.hitCount = 0xFFFF;
    r.pieceModels = {1, 0};
    r.stages = {BreakableStageRecord{.code = -3, .kind = 3, .flags = 0x40, .delay = 100, .vector = {1, 2, 3}, .resetTime = -15},
                BreakableStageRecord{.kind = 7}};
    r.conditions = {BreakableConditionRecord{.triggers = 0x800, .a = 0.5f, .b = 2.0f, .damageTypes = {4, 9}, .extraTriggers = 1, .stage = 0},
                    BreakableConditionRecord{.triggers = 0x20, .stage = 0},
                    BreakableConditionRecord{.triggers = 0x40, .damageTypes = std::vector<int32_t>(33, 1), .stage = 1},
                    BreakableConditionRecord{.triggers = 0x400}};
    const std::optional<BreakableData> d = load(breakableFile(r));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->hitCount, -1);
    ASSERT_EQ(d->pieces.size(), 2u);
    EXPECT_EQ(d->pieces[0].model, 1);
    EXPECT_EQ(d->pieces[1].model, 0);
    EXPECT_EQ(d->pieces[0].physics.segments.size(), 1u);
    ASSERT_EQ(d->conditions.size(), 4u);
    EXPECT_EQ(d->conditions[0].damageTypes, (std::vector<int32_t>{4, 9}));
    EXPECT_EQ(d->conditions[0].extraTriggers, 1u);
    EXPECT_EQ(d->conditions[0].a, 0.5f);
    EXPECT_TRUE(d->conditions[2].damageTypes.empty()); // 33 types: none kept, no error
    EXPECT_EQ(d->conditions[0].stage, 0);
    EXPECT_EQ(d->conditions[1].stage, 0); // the same stage record
    EXPECT_EQ(d->conditions[2].stage, 1);
    EXPECT_EQ(d->conditions[3].stage, -1);
    ASSERT_EQ(d->stages.size(), 2u);
    EXPECT_EQ(d->stages[0].code, -3);
    EXPECT_EQ(d->stages[0].kind, 3);
    EXPECT_EQ(d->stages[0].flags, 0x40u);
    EXPECT_EQ(d->stages[0].delay, 100.0f);
    EXPECT_EQ(d->stages[0].resetTime, -15.0f);
    EXPECT_EQ(d->stages[0].vector, (std::array<float, 3>{1, 2, 3}));
}

TEST(BreakableData, OtherRecordsAreNotBreakableAndBadListsFail) {
    EXPECT_FALSE(load(breakableFile(plain(), 30, 0xB00C))); // magic
    EXPECT_FALSE(load(breakableFile(plain(), 34)));         // kind
    // A section ending 95 bytes after the record start: not breakable.
    {
        testkit::PhysicsObjectRecord object;
        object.data = testkit::PhysicsDataBlock{.kind = 30};
        testkit::DrmFile file = testkit::objectPhysicsDrm(object);
        auto& base = file.sections.at(testkit::kPhysicsBaseSection);
        uint32_t record = 0;
        for (const auto& [slot, target] : base.localPointers)
            if (slot == 200) record = target;
        base.data.resize(record + 95);
        std::erase_if(base.localPointers, [&](const auto& p) { return p.first >= record + 95; });
        EXPECT_FALSE(load(file));
    }
    struct Case {
        const char* what;
        BreakableRecord record;
        std::string error;
    };
    BreakableRecord pieces28 = plain(), pieces29 = plain(), noPieces = plain(), conditions64 = plain(),
                    conditions65 = plain(), noConditions = plain(), missingModel = plain();
    pieces28.pieceModels = std::vector<uint8_t>(28, 1);
    pieces29.pieceModels = std::vector<uint8_t>(29, 1);
    noPieces.piecePointer = false;
    conditions64.conditions = std::vector<BreakableConditionRecord>(64, BreakableConditionRecord{.triggers = 8});
    conditions65.conditions = std::vector<BreakableConditionRecord>(65, BreakableConditionRecord{.triggers = 8});
    noConditions.conditionPointer = false;
    missingModel.pieceModels = {1};
    const Case cases[] = {
        {"28 pieces", pieces28, ""},
        {"29 pieces", pieces29, "breakable: bad piece list"},
        {"no piece array", noPieces, "breakable: bad piece list"},
        {"64 conditions", conditions64, ""},
        {"65 conditions", conditions65, "breakable: bad condition list"},
        {"no condition array", noConditions, "breakable: bad condition list"},
    };
    for (const Case& c : cases) EXPECT_EQ(loadError(breakableFile(c.record)), c.error) << c.what;
    const std::string missing = loadError(breakableFile(missingModel, 30, 0xB00B, true));
    EXPECT_TRUE(missing.starts_with("physics: ")) << missing;
}

TEST(BreakableData, ReadsStayInsideTheSection) {
    const vrx::Drm drm = vrx::parseDrm(testkit::writeDrm(breakableFile(plain())));
    const vrx::Drm::Section& s = drm.sections[testkit::kPhysicsBaseSection];
    const auto size = uint32_t(s.data.size);
    EXPECT_NO_THROW(readBreakable<uint32_t>(s, size - 4));
    EXPECT_NO_THROW(readBreakable<uint8_t>(s, size - 1));
    for (const uint32_t at : {size - 3, size, 0xFFFFFFFEu}) {
        try {
            readBreakable<uint32_t>(s, at);
            ADD_FAILURE() << at;
        } catch (const vrx::FormatError& e) {
            EXPECT_STREQ(e.what(), "breakable: read past the object data");
        }
    }
}

/// A World whose archive holds breakable objects, placed in one loaded unit.
struct BreakableWorld {
    testkit::TempDir dir;
    std::unique_ptr<vrx::BigfileSet> archive;
    World world{collision::CollisionMesh{}, nullptr, Spawn{}, PlayerTuning{}};

    explicit BreakableWorld(const BreakableRecord& record, std::vector<UnitData::BreakablePlacement> placed = {{7, "crate_b", glm::mat4(1.0f)}}) {
        const std::string list = testkit::writeObjectList({{1, "crate_b"}, {2, "bad_b"}});
        testkit::BreakableRecord bad = record;
        bad.pieceModels = {1}; // a model whose DTP is missing
        testkit::writeArchive(dir / "bigfile.000",
                              {{"\\cr8\\pc-w\\objectlist.txt", std::vector<uint8_t>(list.begin(), list.end())},
                               {"pc-w\\crate_b.drm", testkit::writeDrm(breakableFile(record))},
                               {"pc-w\\bad_b.drm", testkit::writeDrm(breakableFile(bad, 30, 0xB00B, true))}});
        archive = std::make_unique<vrx::BigfileSet>(dir.path(), 1u);
        world.script().loadPlayerScript(archive.get());
        LoadedUnit unit;
        unit.name = "u1";
        unit.offset = {1000, 0, 0};
        unit.breakables = std::move(placed);
        world.units().loadedForTest() = {unit};
        refresh();
    }
    BreakableState& state(int uid = 7) { return world.breakables().statesForTest().at(uid); }
    void refresh() {
        std::vector<std::string> notes;
        world.breakables().refreshBreakables(world.units().loaded(), world.units().generation(), world.script().archive(),
                                             notes, world.breakableHost());
        world.outbox().addWarnings(std::move(notes));
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i)
            world.breakables().tickBreakables(1.0f / 60.0f, world.attachedMarkupIndex(), world.breakableView(),
                                              world.breakableHost());
    }
    bool hit(int uid, int type, bool direct) {
        return world.breakables().hitBreakable(uid, type, direct, world.breakableView(), world.breakableHost());
    }
    void breakAt(int stage) { world.breakables().breakBreakable(7, stage, world.breakableView(), world.breakableHost()); }
    void shatter() { world.breakables().shatterBreakable(7, world.breakableView(), world.breakableHost()); }
};

TEST(Breakables, RefreshMakesInstancesKeepsStatesAndWarnsOncePerName) {
    glm::mat4 second(1.0f);
    second[3] = {5, 0, 0, 1};
    BreakableWorld w(plain(), {{7, "crate_b", glm::mat4(1.0f)}, {8, "bad_b", glm::mat4(1.0f)}, {9, "bad_b", glm::mat4(1.0f)},
                               {10, "missing_b", glm::mat4(1.0f)}, {7, "crate_b", second}});
    const Breakables& b = w.world.breakables();
    ASSERT_EQ(b.instances().size(), 1u);
    // The later of two placements with one uid is the instance, moved by the unit's origin.
    EXPECT_EQ(glm::vec3(b.instances().at(7).transform[3]), glm::vec3(1005, 0, 0));
    EXPECT_EQ(b.instances().at(7).unit, "u1");
    EXPECT_EQ(b.dataCache().size(), 3u);
    EXPECT_FALSE(b.dataCache().at("missing_b"));
    ASSERT_EQ(w.world.outbox().messages().size(), 1u);
    EXPECT_TRUE(w.world.outbox().messages()[0].starts_with("bad_b: physics: ")) << w.world.outbox().messages()[0];
    EXPECT_EQ(w.world.bodies().bodyObjectCount(), -1);
    EXPECT_EQ(b.refreshedGeneration(), w.world.units().generation());
    // A broken state survives the unit going and coming back.
    w.shatter();
    w.world.units().loadedForTest().clear();
    w.refresh();
    EXPECT_TRUE(b.instances().empty());
    EXPECT_EQ(w.world.breakables().breakablePositions().size(), 0u);
    LoadedUnit again;
    again.name = "u1";
    again.breakables = {{7, "crate_b", glm::mat4(1.0f)}};
    w.world.units().loadedForTest() = {again};
    w.refresh();
    EXPECT_EQ(w.state().phase, BreakablePhase::Broken);
    EXPECT_EQ(w.world.outbox().messages().size(), 1u);
}

TEST(Breakables, HitsCountOnlyForTheirConditions) {
    BreakableRecord r = plain();
    r.hitCount = 3;
    r.conditions = {BreakableConditionRecord{.triggers = 0x1000, .stage = 0},
                    BreakableConditionRecord{.triggers = 0x400, .stage = 0}};
    r.stages = {BreakableStageRecord{.kind = 0}};
    BreakableWorld w(r);
    EXPECT_FALSE(w.hit(99, 1, true));
    EXPECT_TRUE(w.hit(7, 4, false)); // a blast: no condition takes it
    EXPECT_TRUE(w.hit(7, 1, false)); // type 1 only counts direct
    EXPECT_EQ(w.state().hitsLeft, 3);
    EXPECT_TRUE(w.hit(7, 1, true));
    EXPECT_TRUE(w.hit(7, 6, false)); // bit 0x400: type 6, direct or not
    EXPECT_EQ(w.state().phase, BreakablePhase::Intact);
    EXPECT_TRUE(w.hit(7, 1, true));
    EXPECT_EQ(w.state().phase, BreakablePhase::Broken); // a stage of kind 0 breaks at once
    EXPECT_TRUE(w.hit(7, 1, true));
    EXPECT_EQ(w.state().hitsLeft, 0);
    // A damage type listed by a condition counts whatever its bits.
    BreakableRecord listed = plain();
    listed.conditions = {BreakableConditionRecord{.damageTypes = {4}, .stage = 0}};
    BreakableWorld b(listed);
    b.hit(7, 4, false);
    EXPECT_EQ(b.state().phase, BreakablePhase::Breaking);
}

TEST(Breakables, ATimedStageShattersAfterItsDelayAndAHoldStageResets) {
    BreakableWorld timed(plain());
    timed.breakAt(0);
    EXPECT_EQ(timed.state().phase, BreakablePhase::Breaking);
    EXPECT_EQ(timed.state().timer, 30.0f);
    timed.ticks(59);
    EXPECT_EQ(timed.state().phase, BreakablePhase::Breaking);
    timed.ticks(1);
    EXPECT_EQ(timed.state().phase, BreakablePhase::Broken);
    EXPECT_EQ(timed.state().timer, 0.0f);

    // Hold stage, delay 100, reset 15: 16 ticks off (8 units) keep it, 31 (15.5) reset it.
    BreakableRecord hold = plain();
    hold.stages = {BreakableStageRecord{.kind = 2, .flags = 0x40, .delay = 100, .resetTime = 15}};
    BreakableWorld h(hold);
    h.breakAt(0);
    h.ticks(16);
    EXPECT_EQ(h.state().phase, BreakablePhase::Breaking);
    EXPECT_EQ(h.state().idleTime, 8.0f);
    h.ticks(15);
    EXPECT_EQ(h.state().phase, BreakablePhase::Intact);
    h.breakAt(0);
    EXPECT_EQ(h.state().timer, 100.0f); // restarts from its full delay

    hold.stages[0].resetTime = -1;
    BreakableWorld n(hold);
    n.breakAt(0);
    n.ticks(1);
    EXPECT_EQ(n.state().phase, BreakablePhase::Intact);

    // Stages outside the data, or breaking what is not intact, do nothing;
    // a restored stage outside the data counts down as a plain one.
    BreakableWorld o(plain());
    o.breakAt(1);
    o.breakAt(-1);
    EXPECT_EQ(o.state().phase, BreakablePhase::Intact);
    o.state() = BreakableState{BreakablePhase::Breaking, 1, 5, 0.5f, 0.0f};
    o.ticks(1);
    EXPECT_EQ(o.state().phase, BreakablePhase::Broken);
}

TEST(Breakables, StandingOnThePieceStartsTheStageAndABrokenOneAddsNoPieces) {
    BreakableRecord r = plain();
    r.conditions = {BreakableConditionRecord{.triggers = 0x08, .stage = 0}};
    BreakableWorld w(r);
    addBreakableCollision(w.world.bodyContext());
    ASSERT_EQ(w.world.units().collision().pieces.size(), 1u);
    EXPECT_EQ(w.world.units().collision().pieces[0].id, 7u);
    ASSERT_EQ(w.world.bodies().pieceSources().size(), 1u);
    EXPECT_EQ(w.world.bodies().pieceSources()[0].joint, -1);
    w.world.player().current.position = {1000, 0, 20}; // on top of the 10-unit box about the origin
    w.world.player().current.state = 0;
    w.ticks(1);
    EXPECT_EQ(w.state().phase, BreakablePhase::Breaking);
    w.shatter();
    w.world.units().collision().pieces.clear();
    w.world.bodies().clear();
    addBreakableCollision(w.world.bodyContext());
    EXPECT_TRUE(w.world.units().collision().pieces.empty()); // broken: its pieces are bodies now
}

TEST(Breakables, MarkupIsOnUntilTheShatterAndAPlayerHangingOnItFalls) {
    BreakableWorld w(plain());
    // The piece model's markup: one ledge, made once at the instance's place.
    BreakableInstance& instance = w.world.breakables().instancesForTest().at(7);
    auto data = std::make_shared<BreakableData>(*instance.data);
    data->pieces[0].physics.pieces = {physics::ObjectPhysics::Piece{1, 0, {{0, 0, 0}, {10, 0, 0}}}};
    instance.data = data;
    w.world.units().collision().markups.resize(2);
    w.world.markup().refreshBreakableMarkup(w.world.breakables(), w.world.units().collision().markups);
    ASSERT_EQ(w.world.markup().objectMarkup().at({7, 1000}), 2);
    const formats::MarkupItem& item = w.world.units().collision().markups[2];
    EXPECT_EQ(item.kind, 1);
    EXPECT_EQ(item.points[1], glm::vec3(1010, 0, 0));
    w.world.player().current.state = 9; // hang
    w.world.player().current.attachMarkup = 2;
    w.shatter();
    EXPECT_EQ(w.world.units().collision().markups[2].kind, 0);
    EXPECT_EQ(w.world.player().current.state, 7); // fall
    // Without an instance the item stays off.
    w.world.units().loadedForTest().clear();
    w.refresh();
    w.world.markup().refreshBreakableMarkup(w.world.breakables(), w.world.units().collision().markups);
    EXPECT_EQ(w.world.units().collision().markups[2].kind, 0);
}

} // namespace
} // namespace qz::game
