// A thread's saved form: frames by class and position, values word by word;
// refusals leave no frames and never throw.
#include "VmFixture.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace qz::script::vm {
namespace {

using nlohmann::json;
namespace sa = testkit::script;

/// Class 7 with three functions, class 9 with one; one instance of class 7 (uid 3).
struct Rig {
    Rig() {
        program = makeProgram({{.id = 7, .functions = {{}, {}, {}}}, {.id = 9, .functions = {{}}}});
        instance = program->makeInstance(3, 7);
        machine.setInstanceLookup([this](int uid) { return uid == 3 ? instance.get() : nullptr; });
    }
    std::shared_ptr<Program> program;
    std::shared_ptr<Instance> instance;
    Machine machine;
};

json frame(int uid, unsigned cls, unsigned index, json locals = json::array(), json stack = json::array()) {
    return json::array({uid, cls, index, 4, std::move(locals), std::move(stack)});
}
json state(json frames, json steps = 17, json wait = 0.5) {
    return {{"frames", std::move(frames)}, {"steps", std::move(steps)}, {"wait", std::move(wait)}};
}

TEST(MachineState, SavesAndRestoresFramesAndValues) {
    Rig r;
    Frame& f = r.machine.frames().push();
    f.instance = r.instance.get();
    f.function = &r.program->classes()[0].functions[2];
    f.pc = 11;
    Value ref = Value::makeFieldRef(-1, 8);
    ref.number = -7;
    f.locals = {ref, Value{}};
    Value s;
    s.kind = ValueKind::String;
    const std::string empty;
    s.text = &empty;
    f.stack = {s};
    r.machine.setSteps(3);
    r.machine.setWait(0.25f);
    const json saved = r.machine.save();
    EXPECT_EQ(saved, json::parse(R"({"frames": [[3, 7, 2, 11,
        [[3, 4294967289, -1, 8, 0, 0, 0, null], [0, 0, 0, 0, 0, 0, 0, null]],
        [[4, 0, 0, 0, 0, 0, 0, ""]]]], "steps": 3, "wait": 0.25})"));

    Machine other;
    other.setInstanceLookup([&](int uid) { return uid == 3 ? r.instance.get() : nullptr; });
    ASSERT_TRUE(other.restore(saved));
    ASSERT_EQ(other.frames().size(), 1u);
    EXPECT_EQ(other.frames()[0].function, f.function);
    EXPECT_EQ(other.frames()[0].locals[0].number, -7);
    ASSERT_NE(other.frames()[0].stack[0].text, nullptr) << "an empty text stays a text";
    EXPECT_EQ(*other.frames()[0].stack[0].text, "");
    EXPECT_EQ(other.save(), saved);
}

TEST(MachineState, RefusalsLeaveNoFrames) {
    const json value5 = json::array({5, 0, 0, 0, 0, 0, 0, nullptr});
    struct Case {
        const char* what;
        json state;
    };
    const std::vector<Case> cases = {
        {"a function index past the class", state(json::array({frame(3, 7, 3)}))},
        {"a class the program lacks", state(json::array({frame(3, 8, 0)}))},
        {"a uid without an instance", state(json::array({frame(4, 7, 0)}))},
        {"a value kind of 5", state(json::array({frame(3, 7, 0, json::array({value5}))}))},
        {"a text that is a number", state(json::array({frame(3, 7, 0, json::array(), json::array({json::array({4, 0, 0, 0, 0, 0, 0, 5})}))}))},
        {"no steps", {{"frames", json::array({frame(3, 7, 0)})}, {"wait", 0}}},
        {"no frames", {{"steps", 0}, {"wait", 0}}},
        {"a frame of three", state(json::array({json::array({3, 7, 0})}))},
        {"not an object", json::array()},
        {"steps of text", state(json::array({frame(3, 7, 0)}), "many")},
    };
    for (const Case& c : cases) {
        Rig r;
        ASSERT_TRUE(r.machine.restore(state(json::array({frame(3, 9, 0)}))));
        EXPECT_FALSE(r.machine.restore(c.state)) << c.what;
        EXPECT_FALSE(r.machine.busy()) << c.what;
    }
    Rig r;
    EXPECT_TRUE(r.machine.restore(state(nullptr))) << "null frames: no frames";
    EXPECT_FALSE(r.machine.busy());
    EXPECT_TRUE(r.machine.restore(state(json::array({frame(3, 7, 0)}), 1e300, -1e300))) << "out-of-range numbers saturate";
    EXPECT_EQ(r.machine.steps(), UINT64_MAX);
}

} // namespace
} // namespace qz::script::vm
