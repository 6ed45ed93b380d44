// The "padshock" and "camerashake" script members: every member number of
// both classes, the pulse words, and the rumble handle of each instance.

#include "game/feedback/ScriptFeedback.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>

namespace qz::game {
namespace {

using script::vm::Value;

Value number(float f) { return Value::makeNumber(std::bit_cast<int32_t>(f)); }

/// A member record with text `name` and numbers 1..5.
script::Member member(std::string name, std::array<float, 5> numbers = {}) {
    script::Member m;
    m.name = std::move(name);
    for (std::size_t k = 0; k < 5; ++k) m.words[k + 1] = std::bit_cast<uint32_t>(numbers[k]);
    m.words[0] = 0xFFFFFFFFu; // word 0 is not a number of the call
    return m;
}

struct Fixture {
    Rumble rumble;
    CameraShaker shaker;
    std::map<uint64_t, uint32_t> handles;
    uint32_t result = 123;

    Fixture() {
        rumble.setPatterns({{"Buzz", true, 0.0f, 1.0f, {{2, 0, 1, {{0, 0.5f}, {2, 0}}}}},
                            {"thud", false, 0, 0, {{2, 0, 1, {{0, 0.25f}, {2, 0}}}}},
                            {"shock2", false, 0, 0, {{2, 0, 1, {{0, 1}, {2, 0}}}}}});
        shaker.setShakes({{41, CameraShake{}}});
    }
    bool call(bool shake, uint64_t key, const script::Member& m, uint32_t value, uint32_t method,
              std::vector<Value> args = {}) {
        result = 123;
        return ScriptFeedback{rumble, shaker, handles}.call(shake, key, m, value, method, args, result);
    }
    bool pad(uint64_t key, uint32_t method, const script::Member& m, std::vector<Value> args = {}) {
        return call(false, key, m, 0, method, std::move(args));
    }
};

constexpr uint64_t kA = uint64_t(7) << 32 | 16;
constexpr uint64_t kB = uint64_t(7) << 32 | 20; // the same object, another field

TEST(CameraShakeMembers, StartTakesTheValueAsIdAndTheOnlyArgumentAsDuration) {
    Fixture f;
    const script::Member m = member("ignored");
    EXPECT_TRUE(f.call(true, kA, m, 41, 0, {}));          // no argument: duration 0
    EXPECT_TRUE(f.call(true, kA, m, 41, 0, {number(1), number(2)})); // two: duration 0 too
    EXPECT_TRUE(f.call(true, kA, m, 99, 0, {number(1)})); // unknown id
    EXPECT_EQ(f.shaker.slots()[0].shake, nullptr);
    EXPECT_TRUE(f.call(true, kA, m, 41, 0, {number(0.75f)}));
    EXPECT_EQ(f.shaker.slots()[0].id, 41u);
    EXPECT_EQ(f.shaker.slots()[0].duration, 0.75f);
    EXPECT_EQ(f.result, 123u) << "no query: the result is left alone";
    EXPECT_TRUE(f.call(true, kA, m, 41, 1));
    EXPECT_EQ(f.shaker.slots()[0].shake, nullptr);
    for (uint32_t method : {2u, 5u, 6u, 12u}) EXPECT_FALSE(f.call(true, kA, m, 41, method, {number(1)})) << method;
    EXPECT_TRUE(f.handles.empty()) << "camera shakes keep no handles";
}

TEST(PadshockMembers, EveryMemberNumber) {
    Fixture f;
    const script::Member buzz = member("buzz", {2.0f, 0.5f});
    const struct {
        uint32_t method;
        bool handled;
    } numbers[] = {{0, false}, {2, false}, {10, true}, {11, true}, {12, false}, {13, false}, {1000, false}};
    for (const auto& c : numbers) {
        EXPECT_EQ(f.pad(kA, c.method, buzz), c.handled) << c.method;
        EXPECT_EQ(f.result, 123u);
        EXPECT_FALSE(f.rumble.slots()[0].active) << c.method;
    }
    EXPECT_EQ(f.handles.at(kA), 0u) << "any call makes the instance's entry";
    // Method 6 before anything was started: handle 0 matches nothing.
    EXPECT_TRUE(f.pad(kA, 6, buzz));
    EXPECT_EQ(f.result, 0u);

    for (uint32_t start : {1u, 3u}) {
        EXPECT_TRUE(f.pad(kA, start, buzz));
        EXPECT_TRUE(f.rumble.playing(f.handles.at(kA)));
    }
    const Rumble::Slot& slot = f.rumble.slots()[1];
    EXPECT_EQ(slot.pattern->name, "Buzz");
    EXPECT_EQ(slot.rate, 2.0f);
    EXPECT_EQ(slot.strength, 0.5f);
    EXPECT_EQ(f.handles.at(kA), slot.handle) << "the last start";
    EXPECT_TRUE(f.rumble.slots()[0].active) << "the pattern started before keeps playing";

    EXPECT_TRUE(f.pad(kA, 6, buzz));
    EXPECT_EQ(f.result, 1u);
    EXPECT_TRUE(f.pad(kA, 7, buzz));
    EXPECT_EQ(f.result, 1u);
    EXPECT_TRUE(f.pad(kA, 8, buzz, {number(3.5f)}));
    EXPECT_EQ(slot.rate, 3.5f);
    EXPECT_TRUE(f.pad(kA, 8, buzz, {number(3.5f), number(1)})); // two arguments: 0
    EXPECT_EQ(slot.rate, 0.0f);
    EXPECT_TRUE(f.pad(kA, 9, buzz, {number(0.25f)}));
    EXPECT_EQ(slot.strength, 0.25f);
    EXPECT_TRUE(f.pad(kA, 9, buzz));
    EXPECT_EQ(slot.strength, 0.0f);
    EXPECT_TRUE(f.pad(kA, 4, buzz));
    EXPECT_TRUE(slot.released);
    EXPECT_TRUE(f.pad(kA, 5, buzz));
    EXPECT_FALSE(slot.active);
    EXPECT_TRUE(f.pad(kA, 6, buzz));
    EXPECT_EQ(f.result, 0u);
    EXPECT_TRUE(f.pad(kA, 7, buzz));
    EXPECT_EQ(f.result, 0u);
}

TEST(PadshockMembers, ReleaseLeavesAPatternThatDoesNotLoopAndQueriesSayWhy) {
    Fixture f;
    const script::Member thud = member("THUD", {1, 1});
    f.pad(kA, 1, thud);
    f.pad(kA, 4, thud);
    EXPECT_FALSE(f.rumble.slots()[0].released);
    f.pad(kA, 7, thud);
    EXPECT_EQ(f.result, 0u);
    f.pad(kA, 6, thud);
    EXPECT_EQ(f.result, 1u);
}

TEST(PadshockMembers, EachInstanceKeyHasItsOwnHandle) {
    Fixture f;
    f.pad(kA, 1, member("buzz", {1, 1}));
    f.pad(kB, 1, member("thud", {1, 1}));
    EXPECT_NE(f.handles.at(kA), f.handles.at(kB));
    f.pad(kB, 5, member("anything"));
    EXPECT_TRUE(f.rumble.playing(f.handles.at(kA)));
    EXPECT_FALSE(f.rumble.playing(f.handles.at(kB)));
    // A name the library lacks stores handle 0: the instance then acts on nothing.
    f.pad(kA, 1, member("missing"));
    EXPECT_EQ(f.handles.at(kA), 0u);
    f.pad(kA, 5, member("missing"));
    EXPECT_TRUE(f.rumble.slots()[0].active);
}

// Pulse durations count 1/122880 s steps (trunc(n) x 8.138021e-6 s).
TEST(PadshockMembers, PulseWordsInAnyCaseSetTimedPulsesAndKeepTheHandle) {
    const struct {
        const char* text;
        std::array<float, 5> numbers;
        Rumble::Pulse low, high;
    } cases[] = {
        {"SHOCK1", {0, 0, 0, 128, 61440}, {0, 0}, {0.5f, 128 / 255.0f}},
        {"shock1", {0, 1, 12288, 255.9f, 30720.7f}, {0, 0}, {0.25f, 1}},
        {"Shock0", {0, 2.5f, 61440.9f, 128, 61440}, {0.5f, 1}, {0, 0}},
        {"shock0", {0, 0.9f, 61440, 0, 0}, {0.5f, 0}, {0, 0}}, // trunc(0.9) is 0: strength 0
        {"sHoCk", {0, -1, 122880, 51, 12288}, {1.0f, 1}, {0.1f, 0.2f}},
    };
    for (const auto& c : cases) {
        for (uint32_t method : {1u, 3u}) {
            Fixture f;
            f.pad(kA, 1, member("thud", {1, 1}));
            const uint32_t handle = f.handles.at(kA);
            EXPECT_TRUE(f.pad(kA, method, member(c.text, c.numbers)));
            EXPECT_EQ(f.handles.at(kA), handle) << c.text;
            EXPECT_NEAR(f.rumble.pulses()[0].timeLeft, c.low.timeLeft, 1e-6) << c.text;
            EXPECT_NEAR(f.rumble.pulses()[0].strength, c.low.strength, 1e-6) << c.text;
            EXPECT_NEAR(f.rumble.pulses()[1].timeLeft, c.high.timeLeft, 1e-6) << c.text;
            EXPECT_NEAR(f.rumble.pulses()[1].strength, c.high.strength, 1e-6) << c.text;
            EXPECT_EQ(f.rumble.slots()[1].active, false) << "no pattern started for " << c.text;
        }
    }
}

TEST(PadshockMembers, WordsThatOnlyLookLikePulsesArePatternNames) {
    Fixture f;
    f.pad(kA, 1, member("shock2", {1, 1}));
    EXPECT_EQ(f.rumble.slots()[0].pattern->name, "shock2");
    for (const char* text : {"shockx", "shock01", "shock00", "shoc", "shock "}) {
        f.pad(kB, 1, member(text, {0, 0, 61440, 255, 61440}));
        EXPECT_EQ(f.handles.at(kB), 0u) << text;
        EXPECT_EQ(f.rumble.pulses()[0].timeLeft, 0.0f) << text;
        EXPECT_EQ(f.rumble.pulses()[1].timeLeft, 0.0f) << text;
    }
}

} // namespace
} // namespace qz::game
