#include "app/frame/FpsMeter.h"
#include "app/frame/StatusLines.h"

#include <gtest/gtest.h>

#include <algorithm>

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
