// Uber objects: the input is a length byte, that many bytes of JSON (the
// object's saved entry, when it parses), four control bytes and then an
// object file, placed as script object 1 of a scratch install. Creation,
// commands, section triggers, damage, detaching and a second of object
// ticks over the physics scene
// either work or stop at vrx::FormatError; the records they leave stay in
// range, and a saved entry either applies or leaves at most one warning
// (besides one for a malformed physics model).
#include "Check.h"
#include "formats/ObjectList.h"
#include "scene/UnitLevel.h"
#include "ScratchDirectory.h"
#include "game/world/World.h"
#include "support/archive/ObjectData.h"
#include "support/collision/CollisionMeshes.h"
#include "support/script/ScriptModel.h"
#include "vrx/BigfileSet.h"
#include "vrx/FormatError.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace qz;
using fuzz::check;

constexpr int kUid = 1;
constexpr uint16_t kObjectId = 70;

/// Section states and joints only name what the block holds.
void checkRecords(const game::World& w, const formats::UberObject& block) {
    const game::UberState& s = w.uber().states().at(kUid);
    check(s.sections.size() == block.sections.size());
    for (size_t i = 0; i < s.sections.size(); ++i) {
        const game::UberSectionState& r = s.sections[i];
        const formats::UberSection& d = block.sections[i];
        check(r.state >= -1 && (r.state < 0 || size_t(r.state) < d.stateTransitions.size() || d.stateTransitions.empty()));
        check(r.transition >= -1 && (r.transition < 0 || size_t(r.transition) < d.transitions.size()));
        check(!s.anims || r.clip < int(s.anims->clips.size()));
    }
    for (const auto& [key, joint] : s.joints) check(key >= 0 && size_t(key) < block.joints.size());
    for (const auto& [key, joint] : s.joints3) check(key >= 0 && size_t(key) < block.joints.size());
}

void play(game::World& w, const uint8_t control[4]) {
    script::Object* object = w.script().findObject(kUid);
    if (!object) return;
    const formats::UberObject* block = w.uber().uberObject(*object, w.uberContext());
    if (!block) return;
    checkRecords(w, *block);
    const int sections = int(block->sections.size());
    w.uber().runUberCommand(kUid, control[0] % 4, w.uberContext());
    if (sections > 0) w.uber().triggerUberSection(kUid, control[1] % sections, control[1] & 0x80 ? 21 : 20, 8);
    w.uber().damageUberObject(kUid, 4, float(control[2]), w.uberContext());
    for (int t = 0; t < 4; ++t) w.tickObjects(1.0f / 60.0f);
    if (sections > 0)
        w.uber().detachUberSection(kUid, control[3] % sections, glm::mat4(1.0f), glm::vec3(0.0f), w.uberContext());
    w.tickObjects(1.0f / 60.0f);
    checkRecords(w, *block);
    // A second of the object tick over the physics scene, on the floor.
    for (int t = 0; t < 60; ++t) w.tickObjects(1.0f / 60.0f);
    checkRecords(w, *block);
    (void)dynamicObjects(w.dynamicObjectsView());
    for (int i = 0; i < sections; ++i) {
        (void)w.uber().uberSectionTransform(kUid, i, nullptr, w.uberView());
        (void)w.uber().uberSectionPose(kUid, i);
        (void)w.objectBones(kUid, i);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5) return 0;
    const size_t jsonBytes = std::min<size_t>(data[0], size - 5);
    const std::string text(reinterpret_cast<const char*>(data + 1), jsonBytes);
    const uint8_t* control = data + 1 + jsonBytes;
    const std::vector<uint8_t> file(control + 4, data + size);

    const testkit::TempDir& dir = fuzz::scratchDirectory();
    const std::string list = testkit::writeObjectList({{kObjectId, "fuzz_uber"}});
    testkit::writeArchive(dir / "bigfile.000", {{"pc-w\\fuzz_uber.drm", file},
                                                {"\\cr8\\pc-w\\objectlist.txt", std::vector<uint8_t>(list.begin(), list.end())}});
    const vrx::BigfileSet archive(dir.path(), 1);
    game::World w(collision::CollisionMesh{}, nullptr, game::Spawn{}, game::PlayerTuning{});
    w.script().loadPlayerScript(&archive);
    testkit::script::ScriptUnit unit;
    testkit::script::UnitIntro intro;
    intro.record.uid = kUid;
    intro.record.objectId = kObjectId;
    intro.record.position = {10.0f, 20.0f, 0.0f};
    intro.record.value124 = 1; // a script class, so that the intro is a script object
    unit.intros = {intro};
    script::UnitRef ref;
    ref.name = "u1";
    ref.drm = std::make_shared<const vrx::Drm>(vrx::parseDrm(testkit::script::writeScriptUnit(unit)));
    ref.level = std::make_shared<const qz::formats::Level>(qz::scene::loadUnitLevel(*ref.drm));
    ref.objectNames = std::make_shared<const qz::formats::ObjectNames>(qz::formats::readObjectList(archive).value());
    try {
        w.script().syncUnits({ref}); // reads the object file as a script object's model
    } catch (const vrx::FormatError&) {
        return 0;
    }
    game::LoadedUnit floor;
    floor.name = "u1";
    floor.collision = testkit::meshOf({{glm::vec3(-3000, -3000, 0), glm::vec3(3000, -3000, 0), glm::vec3(3000, 3000, 0)},
                                       {glm::vec3(-3000, -3000, 0), glm::vec3(3000, 3000, 0), glm::vec3(-3000, 3000, 0)}});
    w.units().loadedForTest().push_back(std::move(floor));

    nlohmann::json saved = nlohmann::json::parse(text, nullptr, false);
    if (!saved.is_discarded()) w.uber().pendingStatesForTest()[kUid] = std::move(saved);
    const size_t warnings = w.outbox().messages().size();
    try {
        play(w, control);
    } catch (const vrx::FormatError&) {
    }
    // At most one line for the uber block and one for the physics model.
    check(w.outbox().messages().size() <= warnings + 2);
    return 0;
}
