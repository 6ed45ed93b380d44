#include "app/frame/FpsMeter.h"
#include "app/frame/StatusLines.h"
#include "render/RendererChoice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include <string>
#include <vector>

namespace qz::app {
namespace {

constexpr uint64_t kMs = 1'000'000;

// A fake loop clock: frames at given times, the renderer's generated-frame
// count given per window.
TEST(FpsMeter, RatesOverHalfSecondWindows) {
    FpsMeter meter;
    meter.windowStart = 1000 * kMs;
    uint64_t generated = 0;
    int reads = 0;
    auto gen = [&] {
        ++reads;
        return generated;
    };
    for (int i = 1; i <= 29; ++i) meter.frame(1000 * kMs + uint64_t(i) * 16 * kMs, gen);
    EXPECT_EQ(reads, 0) << "the window is still open at 464 ms";
    EXPECT_EQ(meter.renderedRate, 0.0);
    EXPECT_EQ(meter.presentedRate, 0.0);
    generated = 30; // one generated frame per rendered frame
    meter.frame(1500 * kMs, gen);
    EXPECT_EQ(reads, 1);
    EXPECT_DOUBLE_EQ(meter.renderedRate, 60.0);
    EXPECT_DOUBLE_EQ(meter.presentedRate, 120.0);
    EXPECT_EQ(meter.frames, 0);
    EXPECT_EQ(meter.windowStart, 1500 * kMs);

    // A new renderer counts from 0 again: no extra frames in that window.
    generated = 4;
    for (int i = 1; i <= 10; ++i) meter.frame(1500 * kMs + uint64_t(i) * 80 * kMs, gen);
    EXPECT_EQ(reads, 2);
    EXPECT_DOUBLE_EQ(meter.renderedRate, 7.0 / 0.56) << "closed by the 7th frame, at 560 ms";
    EXPECT_DOUBLE_EQ(meter.presentedRate, meter.renderedRate);
    EXPECT_EQ(meter.lastGenerated, 4u);
    EXPECT_EQ(meter.frames, 3);
}

StatusValues sample() {
    StatusValues v;
    v.unitName = "sample_unit";
    v.presentedRate = 59.94;
    v.renderedRate = 59.94;
    v.ticks = 120;
    v.rendererText = "OpenGL 4.6";
    v.rtText = "RT off";
    v.fsrText = "FSR: Vulkan only";
    v.stateName = "idle";
    v.clip = "ng_idle";
    v.clipTime = 2.125;
    v.position = {-6.4f, 2.6f, 0.0f};
    v.yaw = -1.5707964f;
    v.loadedUnits = 2;
    v.checkpoint = 31;
    v.chapter = 1;
    v.found = {1, 2, 3};
    v.health = 1000.0f;
    v.maxHealth = 1000.0f;
    v.healthPacks = 2;
    v.adrenaline = 0.255f;
    v.weaponName = "pistols";
    v.clipSize = 12;
    v.clipCount = 12;
    v.secondClip = 11;
    v.unlimitedReserve = true;
    for (size_t i = 0; i < kOverlayControls.size(); ++i) v.controlLabels[i] = "K" + std::to_string(i);
    return v;
}

TEST(StatusLines, EveryLineOfAPlainFrame) {
    StatusValues v = sample();
    v.controlLabels[4] = ""; // drop unbound
    const std::vector<std::string> lines = statusLines(v);
    const std::vector<std::string> expected = {
        "Quillmoor qz-game | sample_unit | 59.9 FPS | tick 120",
        "OpenGL 4.6",
        "RT off",
        "FSR: Vulkan only",
        "vessra idle | clip ng_idle t 2.12 | pos -6 3 0 | yaw -90",
        "unit sample_unit (2 loaded) | checkpoint 31 | chapter 1 | found 1/2/3 | music -",
        "water original | ripples - | splashes 0",
        "effects: 0 emitters | 0 particles | 0 glows | 0 fixture lights | 0 sprite batches",
        "K0 forward | K1 walk | K2 sprint | K3 jump/climb |  drop | K5 use/push/pick up | K6 grapple | K7 draw | "
        "K8 fire | K9 lock | K10 manual aim | K11 weapon | K12 health pack | K13 recenter | K14 save | K15 load | "
        "K16 menu | F1 overlay",
        "health 1000/1000 | health packs 2 | adrenaline 26% | pistols 12+11 / inf",
    };
    EXPECT_EQ(lines, expected);
}

// The header's optional parts and the lines that come and go.
TEST(StatusLines, OptionalParts) {
    struct Case {
        const char* what;
        void (*change)(StatusValues&);
        size_t line;
        std::string text;
    };
    const Case cases[] = {
        {"generated frames", [](StatusValues& v) { v.presentedRate = 120.0; },
         0, "Quillmoor qz-game | sample_unit | 120.0 FPS (59.9 rendered) | tick 120"},
        {"within half a frame", [](StatusValues& v) { v.presentedRate = 60.44; },
         0, "Quillmoor qz-game | sample_unit | 60.4 FPS | tick 120"},
        {"replay and gamepad", [](StatusValues& v) { v.replay = v.gamepad = true; },
         0, "Quillmoor qz-game | sample_unit | 59.9 FPS | tick 120 | REPLAY  | gamepad"},
        {"before the first window", [](StatusValues& v) { v.presentedRate = v.renderedRate = 0.0; },
         0, "Quillmoor qz-game | sample_unit | 0.0 FPS | tick 120"},
        {"music", [](StatusValues& v) { v.music = "title"; },
         5, "unit sample_unit (2 loaded) | checkpoint 31 | chapter 1 | found 1/2/3 | music title"},
        {"warnings", [](StatusValues& v) { v.loadWarnings = 28; }, 6, "!28 load warnings on stderr"},
        {"water", [](StatusValues& v) { v.waterEnhanced = v.ripplesActive = true, v.splashes = 7; },
         6, "water enhanced | ripples active | splashes 7"},
    };
    for (const Case& c : cases) {
        StatusValues v = sample();
        c.change(v);
        const std::vector<std::string> lines = statusLines(v);
        ASSERT_GT(lines.size(), c.line) << c.what;
        EXPECT_EQ(lines[c.line], c.text) << c.what;
    }
    StatusValues v = sample();
    v.loadWarnings = 1;
    EXPECT_EQ(statusLines(v).size(), 11u);
}

TEST(StatusLines, TheNearestLivingEnemy) {
    StatusValues v = sample();
    v.position = {0.0f, 0.0f, 0.0f};
    v.enemies = {
        {{10.0f, 0.0f, 0.0f}, 1, "grunt", "dead", 0.0f, 200.0f},      // nearest but dead
        {{0.0f, 300.0f, 400.0f}, 2, "grunt", "patrol", 150.0f, 200.0f}, // 500 units
        {{500.0f, 0.0f, 0.0f}, 3, "gunner", "alert", 80.0f, 300.0f},    // as far: the earlier stays
        {{0.0f, 0.0f, 900.0f}, 4, "gunner", "idle", 80.0f, 300.0f},
    };
    const std::vector<std::string> lines = statusLines(v);
    EXPECT_EQ(lines[6], "enemies 4 | nearest grunt 2 patrol | hp 150/200 | 500 units");
    v.enemies.erase(v.enemies.begin() + 1, v.enemies.end());
    EXPECT_EQ(statusLines(v).size(), 10u) << "only dead enemies: no enemy line";
    EXPECT_EQ(nearestEnemy(v.enemies, v.position), nullptr);
}

TEST(StatusLines, TheCombatLine) {
    struct Case {
        const char* what;
        void (*change)(StatusValues&);
        std::string text;
    };
    const std::string base = "health 1000/1000 | health packs 2 | adrenaline 26%";
    const Case cases[] = {
        {"melee weapon", [](StatusValues& v) { v.clipSize = -1, v.weaponName = "vuzovozivu"; },
         base + " | vuzovozivu"},
        {"one clip, a reserve",
         [](StatusValues& v) { v.secondClip.reset(), v.unlimitedReserve = false, v.reserve = 40, v.clipCount = 5; },
         base + " | pistols 5 / 40"},
        {"head shot", [](StatusValues& v) { v.headShot = true; },
         "health 1000/1000 | health packs 2 | adrenaline 26% HEAD SHOT | pistols 12+11 / inf"},
        {"carried and secondary",
         [](StatusValues& v) { v.carried = "carrying hx_crate", v.secondary = std::pair{std::string_view("shotgun"), 72}; },
         base + " | pistols 12+11 / inf carrying hx_crate (shotgun 72)"},
        {"free aim", [](StatusValues& v) { v.aiming = true; }, base + " | pistols 12+11 / inf | free aim"},
        {"reloading at a target", [](StatusValues& v) { v.aiming = v.reloading = true, v.aimTarget = 1; },
         base + " | pistols 12+11 / inf RELOADING | target"},
        {"locked", [](StatusValues& v) { v.aiming = true, v.aimTarget = 2; },
         base + " | pistols 12+11 / inf | LOCKED"},
        {"a target but not aiming", [](StatusValues& v) { v.aimTarget = 2; }, base + " | pistols 12+11 / inf"},
        {"dummies", [](StatusValues& v) { v.dummies = {100.0f, 49.6f}; },
         base + " | pistols 12+11 / inf | dummy 100 hp | dummy 50 hp"},
    };
    for (const Case& c : cases) {
        StatusValues v = sample();
        c.change(v);
        EXPECT_EQ(statusLines(v).back(), c.text) << c.what;
    }
}

TEST(StatusText, KeptLinesFollowEveryChangeAsStatusLinesGivesThem) {
    // One change at a time, each touching one line (or making a line come
    // or go); after every update the kept lines equal a fresh statusLines.
    using Change = void (*)(StatusValues&);
    const std::pair<const char*, Change> changes[] = {
        {"nothing", [](StatusValues&) {}},
        {"tick", [](StatusValues& v) { ++v.ticks; }},
        {"rates", [](StatusValues& v) { v.presentedRate = 120.0; }},
        {"renderer", [](StatusValues& v) { v.rendererText = "Vulkan 1.3"; }},
        {"ray tracing", [](StatusValues& v) { v.rtText = "RT on"; }},
        {"fsr", [](StatusValues& v) { v.fsrText = "FSR 3"; }},
        {"clip time", [](StatusValues& v) { v.clipTime += 1.0 / 60.0; }},
        {"yaw", [](StatusValues& v) { v.yaw = 0.5f; }},
        {"enemy comes", [](StatusValues& v) { v.enemies.push_back({{100, 0, 0}, 7, "guard", "patrol", 50, 80}); }},
        {"enemy moves", [](StatusValues& v) { v.enemies[0].position.x = 300.0f; }},
        {"player moves", [](StatusValues& v) { v.position.y = 500.0f; }},
        {"enemy dies", [](StatusValues& v) { v.enemies[0].health = 0.0f; }},
        {"warnings come", [](StatusValues& v) { v.loadWarnings = 3; }},
        {"unit", [](StatusValues& v) { v.loadedUnits = 3; }},
        {"music", [](StatusValues& v) { v.music = "l1_mus_01"; }},
        {"water", [](StatusValues& v) { v.splashes = 4; }},
        {"effects", [](StatusValues& v) { v.particles = 900; }},
        {"label", [](StatusValues& v) { v.controlLabels[3] = "Pad a"; }},
        {"warnings go", [](StatusValues& v) { v.loadWarnings = 0; }},
        {"ammo", [](StatusValues& v) { v.clipCount = 5; }},
        {"aim", [](StatusValues& v) { v.aiming = true; }},
        {"dummy", [](StatusValues& v) { v.dummies.push_back(40.0f); }},
        {"unit name", [](StatusValues& v) { v.unitName = "sample_next"; }},
        {"nothing again", [](StatusValues&) {}},
    };
    StatusText text;
    StatusValues v = sample();
    for (const auto& [what, change] : changes) {
        change(v);
        EXPECT_EQ(text.update(v), statusLines(v)) << what;
    }
}

// The header kept while only its tick moves on, near the 511-byte cut: unit
// names that put the tick's digits just before, across and past the cut,
// with and without the replay and gamepad parts, the tick gaining a digit.
TEST(StatusText, HeaderFollowsTheTickUpToTheCut) {
    const std::string head = "Quillmoor qz-game | ";
    const std::string rates = " | 59.9 FPS | tick ";
    for (const size_t room : {0u, 1u, 2u, 3u, 8u, 12u, 13u, 14u, 22u, 23u, 24u, 30u}) {
        for (const int parts : {0, 1, 2, 3}) {
            SCOPED_TRACE("room " + std::to_string(room) + ", parts " + std::to_string(parts));
            StatusValues v = sample();
            v.presentedRate = v.renderedRate = 59.94;
            v.replay = (parts & 1) != 0;
            v.gamepad = (parts & 2) != 0;
            // The tick's digits begin `room` bytes before the cut.
            v.unitName = std::string(511 - room - head.size() - rates.size(), 'u');
            v.ticks = 8;
            StatusText text;
            for (int frame = 0; frame < 95; ++frame, ++v.ticks) ASSERT_EQ(text.update(v), statusLines(v)) << v.ticks;
        }
    }
}

// The player line kept while only the clip time moves on, near the 511-byte
// cut: clip names that put the time's digits just before, across and past
// the cut, or the line's end past it as the digits grow; times gaining digits, negative, rounding to a half, not finite;
// names holding a NUL (the line stops there); then a move and a new clip.
TEST(StatusText, PlayerLineFollowsTheClipTimeUpToTheCut) {
    const double times[] = {9.985,  9.995, 10.0,  99.994, 99.996, 100.0, -0.004, -0.005, 0.125, 0.135,
                            1e12,   -1e12, std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN(), 3.0};
    const std::string head = "vessra idle | clip ";
    // 28 to 39: the line whole before a time of 13 digits and cut after it.
    for (const size_t room : {0u, 1u, 2u, 4u, 5u, 6u, 7u, 20u, 28u, 30u, 34u, 38u, 39u, 40u, 60u, 200u}) {
        for (const char* state : {"idle", "hang\0ing"}) {
            SCOPED_TRACE("room " + std::to_string(room) + ", state " + state);
            StatusValues v = sample();
            v.stateName = std::string_view(state, std::string_view(state) == "idle" ? 4 : 8);
            // The time's digits begin `room` bytes before the cut; the clip's
            // name holds the words that follow them.
            v.clip = " | pos " + std::string(511 - room - head.size() - 3 - 7, 'c');
            StatusText text;
            for (const double t : times) {
                v.clipTime = t;
                ASSERT_EQ(text.update(v), statusLines(v)) << t;
            }
            v.clip.insert(3, 1, '\0');
            ASSERT_EQ(text.update(v), statusLines(v)) << "a NUL in the clip";
            v.clipTime = 4.5;
            ASSERT_EQ(text.update(v), statusLines(v)) << "after the NUL";
            v.position.x += 1.0f;
            ASSERT_EQ(text.update(v), statusLines(v)) << "moved";
            v.yaw = std::numeric_limits<float>::quiet_NaN();
            ASSERT_EQ(text.update(v), statusLines(v)) << "yaw not a number";
            v.clipTime = 4.75;
            ASSERT_EQ(text.update(v), statusLines(v)) << "time with such a yaw";
            v.clip = "ng_run";
            ASSERT_EQ(text.update(v), statusLines(v)) << "a new clip";
        }
    }
}

// With a labels revision the controls line follows the revision, not the
// labels: a new revision shows new labels; the same revision keeps the line
// (the labels are not compared); a record without one compares labels.
TEST(StatusText, ControlsLineFollowsTheLabelsRevision) {
    const auto controlsLine = [](const std::vector<std::string>& lines) { return lines[lines.size() - 2]; };
    StatusText text;
    StatusValues v = sample();
    v.labelsRevision = 1;
    text.update(v);
    v.controlLabels[0] = "Pad y";
    v.labelsRevision = 2;
    EXPECT_EQ(text.update(v), statusLines(v)) << "a new revision";
    const std::string shown = controlsLine(statusLines(v));
    v.controlLabels[0] = "Pad x";
    EXPECT_EQ(controlsLine(text.update(v)), shown) << "the same revision";
    v.labelsRevision.reset();
    EXPECT_EQ(text.update(v), statusLines(v)) << "no revision";
}

// The kept ray-tracing line against a fresh formatRtStatus, one change at a
// time: each field of the status, the mode and the rays per pixel.
TEST(RtStatusText, FollowsEveryChangeAsFormatRtStatusGivesIt) {
    using Change = void (*)(render::RtStatus&, uint8_t&, int32_t&);
    const std::pair<const char*, Change> changes[] = {
        {"first", [](render::RtStatus&, uint8_t&, int32_t&) {}},
        {"nothing", [](render::RtStatus&, uint8_t&, int32_t&) {}},
        {"reason", [](render::RtStatus& s, uint8_t&, int32_t&) { s.reason = "no ray queries"; }},
        {"mode", [](render::RtStatus&, uint8_t& m, int32_t&) { m = 1; }},
        {"supported", [](render::RtStatus& s, uint8_t&, int32_t&) { s.supported = true, s.reason.clear(); }},
        {"rays", [](render::RtStatus&, uint8_t&, int32_t& r) { r = 4; }},
        {"active", [](render::RtStatus& s, uint8_t&, int32_t&) { s.active = true; }},
        {"reflections", [](render::RtStatus& s, uint8_t&, int32_t&) { s.reflections = true; }},
        {"ao", [](render::RtStatus& s, uint8_t&, int32_t&) { s.ao = true; }},
        {"sun gi", [](render::RtStatus& s, uint8_t&, int32_t&) { s.sunGi = true; }},
        {"shadows", [](render::RtStatus& s, uint8_t&, int32_t&) { s.localLightShadows = true; }},
        {"blas", [](render::RtStatus& s, uint8_t&, int32_t&) { s.blasCount = 3; }},
        {"instances", [](render::RtStatus& s, uint8_t&, int32_t&) { s.instanceCount = 9; }},
        {"geometries", [](render::RtStatus& s, uint8_t&, int32_t&) { s.geometryCount = 7; }},
        {"water", [](render::RtStatus& s, uint8_t&, int32_t&) { s.waterInstances = 1; }},
        {"lod", [](render::RtStatus& s, uint8_t&, int32_t&) { s.lodMaskedInstances = 2; }},
        {"tlas builds", [](render::RtStatus& s, uint8_t&, int32_t&) { s.tlasBuilds = 1; }},
        {"tlas updates", [](render::RtStatus& s, uint8_t&, int32_t&) { ++s.tlasUpdates; }},
        {"tlas updates again", [](render::RtStatus& s, uint8_t&, int32_t&) { ++s.tlasUpdates; }},
        {"blas builds", [](render::RtStatus& s, uint8_t&, int32_t&) { s.blasBuilds = 3; }},
        {"refits", [](render::RtStatus& s, uint8_t&, int32_t&) { s.blasRefits = 5; }},
        {"rebuilds", [](render::RtStatus& s, uint8_t&, int32_t&) { s.blasRebuilds = 1; }},
        {"mode back", [](render::RtStatus&, uint8_t& m, int32_t&) { m = 0; }},
        {"nothing again", [](render::RtStatus&, uint8_t&, int32_t&) {}},
    };
    RtStatusText text;
    render::RtStatus status;
    uint8_t mode = 0;
    int32_t rays = 1;
    for (const auto& [what, change] : changes) {
        change(status, mode, rays);
        EXPECT_EQ(text.update(status, mode, rays), render::formatRtStatus(status, mode, rays)) << what;
    }
}

// The numbers of the lines that change every frame against printf with
// the lines' own formats: edge values (halves, near-halves, signed zeros,
// the quick way's bound, huge and non-finite values) and a sweep of
// pseudo-random ones over many magnitudes.
TEST(StatusLines, NumbersAreWhatPrintfWrites) {
    std::vector<double> values = {0.0, -0.0, 0.5, 1.5, 2.5, -0.5, -2.5, 0.125, 0.375, 2.675, 1.005, 0.045, -0.045,
                                  0.05, 0.95, 9.995, 99.5, 1e-300, -1e-300, 123456.785, 0x1p40, -0x1p40,
                                  0x1p40 - 0.5, 0x1p40 + 0.5, 1e15, 1e300, -1e300, 1.7976931348623157e308};
    uint64_t seed = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < 20000; ++i) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        const double unit = double(seed >> 11) * 0x1p-53;           // 0..1
        const double magnitude = std::pow(10.0, double(i % 16) - 3.0); // 1e-3 .. 1e12
        double v = (unit - 0.5) * magnitude;
        if (i % 5 == 0) v = std::round(v * 1000.0) / 1000.0 + 0.005; // near a half of the second decimal
        values.push_back(v);
    }
    values.push_back(std::numeric_limits<double>::infinity());
    values.push_back(-std::numeric_limits<double>::infinity());
    values.push_back(std::numeric_limits<double>::quiet_NaN());
    values.push_back(-std::numeric_limits<double>::quiet_NaN());
    char expected[512];
    for (const double x : values) {
        StatusValues v = sample();
        v.presentedRate = v.renderedRate = x;
        v.clipTime = x;
        v.position = {float(x), float(-x), float(x * 0.001)};
        v.yaw = float(x);
        const std::vector<std::string> lines = statusLines(v);
        std::snprintf(expected, sizeof expected, "Quillmoor qz-game | %s | %.1f FPS%s | tick %llu", "sample_unit", x, "",
                      120ull);
        ASSERT_EQ(lines[0], expected) << x;
        std::snprintf(expected, sizeof expected, "vessra %s | clip %s t %.2f | pos %.0f %.0f %.0f | yaw %.0f", "idle",
                      "ng_idle", x, double(float(x)), double(float(-x)), double(float(x * 0.001)),
                      double(float(x) * 57.29578f));
        ASSERT_EQ(lines[4], expected) << x;
    }
}

// A kept enemy record holds its own type name: the enemy's type may be gone
// by the next frame.
TEST(StatusText, KeepsNoViewOfAnEnemyTypeName) {
    StatusText text;
    StatusValues v = sample();
    {
        const std::string name(40, 'g'); // on the heap
        v.enemies = {{{100, 0, 0}, 7, name, "patrol", 50, 80}};
        text.update(v);
    }
    v.enemies = {{{100, 0, 0}, 7, std::string(40, 'h'), "patrol", 50, 80}};
    EXPECT_EQ(text.update(v), statusLines(v));
}

TEST(StatusLines, LongPiecesAreCutAt511Bytes) {
    StatusValues v = sample();
    v.unitName = std::string(600, 'u');
    const std::vector<std::string> lines = statusLines(v);
    EXPECT_EQ(lines[0].size(), 511u);
    v.controlLabels.fill(std::string(100, 'k'));
    const std::vector<std::string> withLabels = statusLines(v);
    const auto controls = std::find_if(withLabels.begin(), withLabels.end(),
                                       [](const std::string& line) { return line.ends_with(" | F1 overlay"); });
    ASSERT_NE(controls, withLabels.end());
    EXPECT_GT(controls->size(), 1700u) << "the controls line joins pieces";
}

} // namespace
} // namespace qz::app
