// Seeds of the player movement fuzz target: movement records, markup and
// 60 ticks of input, written in the order fuzz/player_tick.cpp reads them,
// each starting one of the machine's paths on that target's mesh (a floor
// at z 0 up to x 1000, a step of 100 beyond, a wall across y 300 and a
// slope towards -y).
#include "Seeds.h"

#include "support/archive/Archive.h"

#include <glm/vec3.hpp>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace qz::fuzzseeds {
namespace {

constexpr size_t kKinds = 16;
constexpr size_t kFaces = 8;

/// Clip indices of the target's clip list.
enum Clip : uint8_t { kIdle = 0, kWalk = 1, kRun = 2, kMissing = 10 };

/// One tick's input: button bits (walk 1, jump 2, drop 4, interact 8,
/// grapple 16, sprint 32) and the stick in 64ths.
struct Tick {
    uint8_t buttons = 0;
    int8_t x = 0;
    int8_t y = 0;
};

struct PlayerSeed {
    std::array<std::vector<glm::vec3>, kKinds> markup; ///< points of the item of each kind
    std::array<uint16_t, kFaces> faceFlags{};
    int32_t state = 0;
    glm::vec3 position{0.0f};
    float yaw = 0.0f;
    glm::vec3 velocity{0.0f};
    uint8_t clip = kIdle;
    double clipTime = 0.0;
    float clipSpeed = 1.0f;
    uint8_t flags = 1; ///< loop 1, mirror 2, encumbered 4, attach index kept 8, water index kept 16
    int32_t attachMarkup = -1;
    int32_t attachSegment = 0;
    float attachParam = 0.0f;
    float attachDir = 1.0f;
    int32_t climbMarkup = -1;
    int32_t waterIndex = -1;
    float grabCooldown = 0.0f;
    float sprintTime = 0.0f;
    float landTime = 0.0f;
    float runTime = 0.0f;
    std::array<Tick, 60> ticks{};

    /// Every tick with the same input.
    void hold(Tick t) { ticks.fill(t); }
};

class Writer {
public:
    template <typename T>
    void put(T v) {
        const size_t at = bytes.size();
        bytes.resize(at + sizeof(T));
        std::memcpy(bytes.data() + at, &v, sizeof(T));
    }
    void vec3(glm::vec3 v) {
        put(v.x);
        put(v.y);
        put(v.z);
    }
    std::vector<uint8_t> bytes;
};

std::vector<uint8_t> bytesOf(const PlayerSeed& s) {
    Writer w;
    for (const std::vector<glm::vec3>& points : s.markup) {
        w.put(uint8_t(points.size()));
        for (const glm::vec3& p : points) w.vec3(p);
    }
    for (uint16_t f : s.faceFlags) w.put(f);
    w.put(s.state);
    w.put(uint8_t(0)); // the state as it stands
    w.vec3(s.position);
    w.put(s.yaw);
    w.vec3(s.velocity);
    w.put(s.clip);
    w.put(s.clipTime);
    w.put(s.clipSpeed);
    w.put(s.flags);
    w.put(s.attachMarkup);
    w.put(s.attachSegment);
    w.put(s.attachParam);
    w.put(s.attachDir);
    w.put(s.climbMarkup);
    w.put(s.waterIndex);
    w.put(s.grabCooldown);
    w.put(s.sprintTime);
    w.put(s.landTime);
    w.put(s.runTime);
    for (const Tick& t : s.ticks) {
        w.put(t.buttons);
        w.put(t.x);
        w.put(t.y);
    }
    return w.bytes;
}

} // namespace

void writePlayerTickSeeds(const std::filesystem::path& dir) {
    const auto write = [&](const char* name, const PlayerSeed& s) { testkit::writeFile(dir / name, bytesOf(s)); };
    constexpr uint8_t kSprintHeld = 32;
    {
        PlayerSeed s; // idle, then running onto the step and on
        s.position = {500, 0, 0};
        s.hold({0, 64, 0});
        write("run-up-the-step", s);
        s.hold({kSprintHeld, 64, 0});
        s.clip = kRun;
        s.state = 2;
        s.sprintTime = 9.6f;
        write("sprint-to-exhaustion", s);
    }
    {
        PlayerSeed s; // walking into the wall, then along it
        s.hold({1, 0, 64});
        for (size_t i = 30; i < 60; ++i) s.ticks[i] = {1, 45, 45};
        write("walk-into-the-wall", s);
    }
    {
        PlayerSeed s; // onto a slide slope and off the floor's far edge
        s.faceFlags[6] = s.faceFlags[7] = 0x44;
        s.position = {200, -200, 0};
        s.hold({0, 0, -64});
        write("onto-the-slope", s);
        s.faceFlags = {};
        s.position = {-1800, 0, 0};
        s.yaw = 3.1415927f;
        s.hold({0, -64, 0});
        write("off-the-edge", s);
    }
    {
        PlayerSeed s; // a press of drop over a ledge below, and a jump
        s.markup[1] = {{-100, -500, -30}, {-100, 500, -30}};
        s.ticks[1] = {4, 0, 0};
        s.ticks[10] = {2, 0, 0};
        write("drop-and-jump", s);
        s.markup[14] = {{0, -400, 0}, {0, 400, 0}, {200, 800, 0}}; // a balance beam underfoot
        s.yaw = 1.5707964f;
        s.hold({1, 0, 64});
        write("walk-onto-a-beam", s);
    }
    {
        PlayerSeed s; // sliding down a rail over two segments and off its end
        s.markup[8] = {{0, 0, 600}, {400, 0, 400}, {800, 0, 300}};
        s.state = 34;
        s.attachMarkup = 8;
        s.flags |= 8;
        s.position = {0, 0, 600};
        s.velocity = {300, 0, -150};
        write("rail-slide", s);
        s.ticks[20] = {2, 0, 0};
        write("rail-jump", s);
    }
    {
        PlayerSeed s; // a hit reaction in a water volume, at depth
        s.markup[10] = {{-1000, -1000, -2000}, {1000, 1000, 500}};
        s.state = 33;
        s.waterIndex = 10;
        s.flags |= 16;
        s.position = {0, 0, 300};
        s.clip = kMissing;
        s.flags &= uint8_t(~1);
        write("hit-in-water", s);
    }
    {
        PlayerSeed s; // knocked with speed, melee and use clips, dead and block
        s.velocity = {600, 0, 0};
        s.clip = kWalk;
        s.flags = 0;
        for (const int32_t state : {44, 43, 38, 19, 39}) {
            s.state = state;
            write(("driven-" + std::to_string(state)).c_str(), s);
        }
    }
    {
        PlayerSeed s; // states outside the table and values that are not numbers
        const float nan = std::numeric_limits<float>::quiet_NaN();
        s.state = -1;
        s.position = {nan, 0, 0};
        write("state-below", s);
        s.state = 45;
        s.yaw = nan;
        write("state-above", s);
        s.state = 1;
        s.clipTime = std::numeric_limits<double>::infinity();
        s.clipSpeed = nan;
        s.hold({0, 64, 64});
        write("walk-on-nan", s);
    }
}

void writeTraversalMarkupSeeds(const std::filesystem::path& dir) {
    // A state holding a climb hold past the markup items (from the input:
    // no hold is caught) before the grabs: only a caught hold is checked.
    static constexpr uint8_t kUncaughtHold[] = {
        0x09, 0x00, 0x08, 0x0f, 0x0f, 0x0f, 0x0f, 0x00, 0x00, 0x00, 0x14, 0x00,
        0x00, 0x00, 0x34, 0x0f, 0x0f, 0x0f, 0x0f, 0x0f, 0x0f, 0x0f, 0x0f, 0x0d,
        0x0f, 0x0f, 0x0f, 0xff, 0xff, 0xff, 0xff, 0xff, 0xfe, 0xff, 0xff, 0xff,
        0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
        0xff, 0x29, 0x00, 0xff, 0xff, 0x03, 0x00, 0x00, 0x4b, 0x4b, 0x4b, 0x4b,
        0x4b, 0x4b, 0x4b, 0x4b, 0x4b, 0x4b, 0x4b, 0x0f, 0x0f, 0x4b, 0x0f, 0x0f,
        0x0f, 0x0f, 0x0f, 0x0f, 0x0f, 0x0f, 0x0f, 0x0f, 0x0f, 0x0f, 0x0f, 0x0f,
        0x0f, 0x0f, 0x0f, 0x0f, 0x0f, 0x6c, 0x65, 0x64, 0x48, 0x70, 0x6f, 0x6c,
        0x65, 0x5f, 0x50, 0x65, 0x72, 0x70, 0x74, 0x6f, 0x50, 0x61, 0x72, 0x61,
        0x0f, 0x0f, 0x0f, 0x0f, 0x0f, 0x0f, 0x0f, 0x0f
    };
    testkit::writeFile(dir / "uncaught-hold", std::vector<uint8_t>(std::begin(kUncaughtHold), std::end(kUncaughtHold)));
}

} // namespace qz::fuzzseeds
