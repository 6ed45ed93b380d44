// Seeds of the script fuzz targets: section files written by the script
// assembler.
#include "Seeds.h"

#include "support/script/ScriptAssembler.h"
#include "support/script/RandomProgram.h"
#include "support/script/ScriptModel.h"

#include <fstream>
#include <string>
#include <vector>

namespace qz::fuzzseeds {
namespace {

namespace sa = testkit::script;

void write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

/// Two classes: a base with natives and a state table, and a derived class
/// whose handlers call across sections and carry every operand kind.
std::vector<sa::ClassDef> scriptClasses() {
    sa::ClassDef base;
    base.id = 3566;
    base.name = "corebase";
    base.fields = {sa::member(1, 4, sa::inPlace(3)), sa::member(11, 8, sa::named(7, "channel", {1, 2, 3}), 3566)};
    base.functions = {sa::nativeFunction(1, {4}, 1), sa::body({sa::op(3, 1), sa::op(0x7B)})};
    base.states = {sa::function(1), std::nullopt};
    base.events = {0, -1};
    sa::ClassDef derived;
    derived.id = 600;
    derived.name = "instance";
    derived.baseId = 3566;
    sa::MemberDef typed = sa::member(0x8A, 12);
    typed.typeRecord = true;
    typed.recordTypeId = 3566;
    typed.elementTypeId = 600;
    derived.fields = {typed, sa::member(3, 16, sa::pointed(9))};
    derived.functions = {
        sa::handler(0, {sa::op(5), sa::text("hello"), sa::op(2), sa::plain(42), sa::op(0x66),
                        sa::pointer(sa::function(0, 0)), sa::idRef(3566, 3), sa::op(0x7E), sa::idRef(600), sa::op(0x80)},
                    {4, 8}, 1),
        sa::handler(2, {sa::op(0x65), sa::pointer(sa::function(0, 0)), sa::op(0x80), sa::op(0x63, -3)}),
    };
    derived.functions[0].locals = {sa::member(1, 0, sa::inPlace(1), 3566)};
    return {base, derived};
}

sa::GraphRecord graphRecord() {
    sa::GraphRecord g;
    g.initialState = 1;
    g.states = {{.id = 0x8000, .transitions = {0, 1}}, {.id = 1, .flags = 2, .clip = 0, .transitions = {1}}, {.id = 0x8001}};
    g.transitions = {{.id = 0x8000, .flags = 0x8021, .timeThreshold = 10.0f, .target = 1, .events = {3, 4}},
                     {.id = 2, .flags = 0x0801, .amountThreshold = 1.5f, .target = 2}};
    return g;
}

sa::UnitIntro unitIntro(int32_t uid, uint16_t objectId, uint32_t classId, std::optional<sa::IntroData> data = {}) {
    sa::UnitIntro i;
    i.record.uid = uid;
    i.record.objectId = objectId;
    i.record.value124 = classId;
    i.record.position = {float(uid), 1.0f, 2.0f};
    i.data = data;
    return i;
}

} // namespace

void writeReadGraphRecordSeeds(const std::filesystem::path& dir) {
    sa::ScriptModel model;
    model.graph = graphRecord();
    model.skeletonResource = 7;
    model.tuning = sa::SwitchTuning{15.0f, 0, 2.0f};
    write(dir / "graph.drm", sa::writeScriptModel(model));
    model.graph->states.resize(1);
    model.graph->states[0].transitions = {0};
    model.graph->transitions.resize(1);
    model.graph->transitions[0].target = 0;
    write(dir / "one_state.drm", sa::writeScriptModel(model));
}

void writeCreateObjectSeeds(const std::filesystem::path& dir) {
    // Object ids and names as the create_object target's install lists them:
    // 1 x_triggervolume, 2 triggerplane, 3 wall_switch, 4 big_door, 5 machine.
    sa::ClassDef natives;
    natives.id = 200;
    natives.name = "corebase";
    natives.functions = {sa::nativeFunction(5)};
    sa::ClassDef animated;
    animated.id = 210;
    animated.name = "animated";
    sa::ClassDef object;
    object.id = 101;
    object.name = "thing";
    object.fields = {sa::member(3, 12, sa::inPlace(2), 51), sa::member(0x0B, 16, {}, 210), sa::member(0x0B, 20, {}, 205)};
    object.functions = {sa::body({sa::op(0x0F, 8), sa::op(3, 42), sa::op(0x2F), sa::op(0x7B)}),
                        sa::handler(55, {sa::op(0x0F, 12), sa::op(0x66), sa::pointer(sa::function(0, 0)), sa::op(0x7B)}),
                        sa::handler(72, {sa::op(3, 1), sa::op(0x7D), sa::op(0x7C), sa::op(0x7B)})};
    object.states = {std::nullopt, sa::function(1)};
    sa::ClassDef level;
    level.id = 300;
    level.name = "levelscript";
    level.functions = {sa::body({sa::op(0x0F, 8), sa::op(3, 7), sa::op(0x2F), sa::op(0x7B)})};

    sa::IntroData box;
    box.shape = 1;
    box.extents = {1.0f, 2.0f, 3.0f};
    box.tag = 12;
    sa::IntroData plane;
    plane.extents = {2.0f, 0.0f, 2.0f};
    plane.oneSided = true;
    sa::IntroData start;
    start.graphStart = 1;

    sa::ScriptUnit unit;
    unit.origin = {10.0f, 0.0f, 0.0f};
    unit.classes = {natives, object, animated, level};
    unit.intros = {unitIntro(1, 1, 0, box), unitIntro(2, 2, 101, plane), unitIntro(3, 3, 101), unitIntro(4, 4, 0),
                   unitIntro(5, 5, 101, start), unitIntro(6, 6, 0)};
    unit.intros[3].record.flags[2] = 0x02;
    write(dir / "unit.drm", sa::writeScriptUnit(unit));
    unit.intros.resize(2);
    write(dir / "two_intros.drm", sa::writeScriptUnit(unit));
}

void writeReadProgramSeeds(const std::filesystem::path& dir) {
    const std::vector<sa::ClassDef> classes = scriptClasses();
    write(dir / "two_classes.drm", sa::assembleBytes(classes));
    write(dir / "one_class.drm", sa::assembleBytes({classes[1]}));
    sa::ClassDef empty;
    empty.id = 1;
    write(dir / "empty_class.drm", sa::assembleBytes({empty}));
}

void writeRunProgramSeeds(const std::filesystem::path& dir) {
    writeReadProgramSeeds(dir);
    // Seeded random programs: every opcode with operands that mostly make sense.
    for (uint64_t seed = 1; seed <= 16; ++seed)
        write(dir / ("random_" + std::to_string(seed) + ".drm"), sa::assembleBytes(sa::randomProgram(seed).classes));
}

void writeNativeCallSeeds(const std::filesystem::path& dir) {
    // Calls as the native_calls target reads them: the answers byte, then per
    // call {class index, method, argument count, handler} followed by
    // {kind, value} per argument and a target flag with its push. Class
    // indices: 7 clock, 11 gamebase, 17 instance, 23 messagechannel,
    // 26 multibody, 32 sound, 34 spline, 35 stickybool, 56 vessrabase,
    // 59 an unknown class.
    const auto call = [](std::vector<uint8_t>& out, uint8_t cls, uint8_t method, std::vector<uint8_t> args, uint8_t handler,
                         bool onField) {
        out.insert(out.end(), {cls, method, uint8_t(args.size() / 2), handler});
        out.insert(out.end(), args.begin(), args.end());
        out.push_back(onField ? 1 : 0);
        if (onField) out.insert(out.end(), {1, 2}); // the field at 16
    };
    std::vector<uint8_t> game = {0x07};
    call(game, 11, 5, {0, 4, 0, 1}, 0, false);
    call(game, 11, 6, {0, 4, 0, 1}, 0, false);
    call(game, 56, 37, {4, 0}, 0, false);
    call(game, 56, 56, {0, 0}, 0, false);
    call(game, 59, 3, {}, 0, false);
    write(dir / "game.bin", game);
    std::vector<uint8_t> fields = {0x05};
    call(fields, 7, 9, {3, 4}, 0, true);
    call(fields, 7, 0, {}, 0, true);
    call(fields, 35, 0, {0, 5}, 0, true);
    call(fields, 23, 2, {0, 1, 4, 1}, 1, true);
    call(fields, 32, 1, {2, 0}, 0, true);
    call(fields, 26, 79, {0, 0, 0, 0, 3, 1, 3, 8, 0, 1}, 2, true);
    call(fields, 17, 25, {}, 0, true);
    call(fields, 34, 8, {0, 1, 0, 2}, 0, true);
    write(dir / "fields.bin", fields);
}

} // namespace qz::fuzzseeds
