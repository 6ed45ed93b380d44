#include "render/water/Water.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace qz::render {
namespace {

/// A volume over [0, 100] x [0, 100] x [-50, 10] whose wave rows are
/// `base` + 0, 1, .. 15 (the fourth row, the amplitudes, made zero when
/// `sea` is false).
WaterVolume volume(float base, bool sea = true) {
    WaterVolume v;
    v.min = glm::vec3(0.0f, 0.0f, -50.0f);
    v.max = glm::vec3(100.0f, 100.0f, 10.0f);
    for (int i = 0; i < 16; ++i) v.waves[size_t(i)] = (sea || i < 12) ? base + float(i) : 0.0f;
    return v;
}

WaterVolume shifted(WaterVolume v, glm::vec3 by) {
    v.min += by;
    v.max += by;
    return v;
}

TEST(WaterWaves, PicksTheFirstSeaVolumeHoldingThePoint) {
    const glm::mat4 kUntouched(-7.0f);
    struct Case {
        const char* what;
        std::vector<WaterVolume> volumes;
        float x, y, margin;
        std::optional<float> base; ///< the chosen volume's first wave value; none = untouched
    };
    const Case cases[] = {
        {"empty list", {}, 50.0f, 50.0f, 1.0f, std::nullopt},
        {"only flat volumes", {volume(1.0f, false), volume(2.0f, false)}, 50.0f, 50.0f, 1.0f, std::nullopt},
        {"inside", {volume(1.0f)}, 50.0f, 50.0f, 0.0f, 1.0f},
        {"first of two overlapping wins", {volume(1.0f), volume(100.0f)}, 50.0f, 50.0f, 1.0f, 1.0f},
        {"flat volume is skipped", {volume(1.0f, false), volume(100.0f)}, 50.0f, 50.0f, 1.0f, 100.0f},
        {"a volume missing the point is skipped",
         {shifted(volume(1.0f), {500.0f, 0.0f, 0.0f}), volume(100.0f)}, 50.0f, 50.0f, 1.0f, 100.0f},
        {"grown edge +x is inclusive", {volume(1.0f)}, 101.0f, 50.0f, 1.0f, 1.0f},
        {"grown edge -x is inclusive", {volume(1.0f)}, -1.0f, 50.0f, 1.0f, 1.0f},
        {"grown edge +y is inclusive", {volume(1.0f)}, 50.0f, 101.0f, 1.0f, 1.0f},
        {"grown edge -y is inclusive", {volume(1.0f)}, 50.0f, -1.0f, 1.0f, 1.0f},
        {"grown corner is inclusive", {volume(1.0f)}, -2.5f, 102.5f, 2.5f, 1.0f},
        {"just past the grown edge", {volume(1.0f)}, 101.0078125f, 50.0f, 1.0f, std::nullopt},
        {"just past the grown edge in y", {volume(1.0f)}, 50.0f, -1.0078125f, 1.0f, std::nullopt},
        {"no margin: past the box", {volume(1.0f)}, 100.0078125f, 50.0f, 0.0f, std::nullopt},
        // z is never tested: a box far above or below the point still matches.
        {"z is not tested", {shifted(volume(1.0f), {0.0f, 0.0f, 1.0e6f})}, 50.0f, 50.0f, 0.0f, 1.0f},
    };
    for (const Case& c : cases) {
        glm::mat4 out = kUntouched;
        waterWaves(out, c.volumes, c.x, c.y, c.margin);
        if (!c.base) {
            EXPECT_EQ(out, kUntouched) << c.what;
            continue;
        }
        // Column r of the matrix is wave row r: c60, c61, c62, c63.
        for (int r = 0; r < 4; ++r)
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(out[r][i], *c.base + float(4 * r + i)) << c.what << " column " << r << " row " << i;
    }
}

TEST(WaterWaves, AnyNonZeroAmplitudeMakesASea) {
    for (int i = 12; i < 16; ++i) {
        WaterVolume v = volume(0.0f, false);
        v.waves[size_t(i)] = -0.5f;
        glm::mat4 out(0.0f);
        const std::vector<WaterVolume> list{v};
        waterWaves(out, list, 10.0f, 10.0f, 0.0f);
        EXPECT_EQ(out[3][i - 12], -0.5f) << "amplitude " << i - 12;
        EXPECT_EQ(out[1][1], 5.0f) << "amplitude " << i - 12;
    }
}

TEST(MeshInWater, NeedsOverlapInXYAndAHeightInRange) {
    // The box of volume(): [0, 100] x [0, 100] x [-50, 10].
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const WaterVolume box = volume(0.0f, false);
    const WaterVolume far = shifted(box, {500.0f, 0.0f, 0.0f});
    struct Case {
        const char* what;
        std::vector<WaterVolume> volumes;
        glm::vec4 sphere; ///< centre, radius
        float height;
        bool inWater;
    };
    const Case cases[] = {
        {"inside", {box}, {50, 50, 0, 1}, 0, true},
        {"circle touches x max", {box}, {105, 50, 0, 5}, 0, true},
        {"circle past x max", {box}, {106, 50, 0, 5}, 0, false},
        {"circle reaches over x min", {box}, {-5, 50, 0, 10}, 0, true},
        {"circle short of x min", {box}, {-10.5f, 50, 0, 10}, 0, false},
        {"circle short of y min", {box}, {50, -6, 0, 5}, 0, false},
        {"circle touches y max", {box}, {50, 103, 0, 3}, 0, true},
        {"the sphere's z is not tested", {box}, {50, 50, 1.0e6f, 1}, 0, true},
        {"height at min z", {box}, {50, 50, 0, 1}, -50, true},
        {"height below min z", {box}, {50, 50, 0, 1}, -50.5f, false},
        {"height at max z + 500", {box}, {50, 50, 0, 1}, 510, true},
        {"height above max z + 500", {box}, {50, 50, 0, 1}, 510.5f, false},
        {"no water height", {box}, {50, 50, 0, 1}, nan, false},
        {"no volumes", {}, {50, 50, 0, 1}, 0, false},
        {"any volume will do", {far, box}, {50, 50, 0, 1}, 0, true},
        {"none holds it", {far}, {50, 50, 0, 1}, 0, false},
    };
    for (const Case& c : cases) EXPECT_EQ(meshInWater(c.sphere, c.height, c.volumes), c.inWater) << c.what;
}

TEST(WaterOptics, OutsideThePresetsIsZero) {
    for (const int preset : {0, 7, 8, 100, 255}) {
        const WaterOptics o = waterOptics(uint8_t(preset));
        EXPECT_EQ(o.extinction, glm::vec4(0.0f)) << preset;
        EXPECT_EQ(o.hue, glm::vec4(0.0f)) << preset;
        EXPECT_EQ(o.downwelling, glm::vec4(0.0f)) << preset;
    }
}

TEST(WaterOptics, ClearPreset) {
    const WaterOptics o = waterOptics(6);
    EXPECT_NEAR(o.extinction.x, 0.00034f, 0.00034f * 1e-6f);
    EXPECT_NEAR(o.extinction.y, 0.0000565f, 0.0000565f * 1e-6f);
    EXPECT_NEAR(o.extinction.z, 0.0000092f, 0.0000092f * 1e-6f);
    EXPECT_EQ(o.extinction.w, 1.0f);
    // Element 0 times 290 is the extinction per metre, just under a / 1000.
    EXPECT_FLOAT_EQ(o.extinction.x * 290.0f, 0.34f * 0.29f);
}

// Every preset against a double-precision evaluation of the optics formulas.
TEST(WaterOptics, MatchesDoubleReference) {
    for (uint8_t preset = 1; preset <= 6; ++preset) {
        const WaterPreset& row = kWaterPresets[preset - 1];
        const WaterOptics o = waterOptics(preset);
        double albedo[3], luminance = 0.0;
        const double weights[3] = {0.2126, 0.7152, 0.0722};
        const double kd[3] = {0.22, 0.34, 0.48};
        for (int c = 0; c < 3; ++c) {
            albedo[c] = double(row.scattering[c]) / (double(row.absorption[c]) + double(row.scattering[c]));
            luminance += weights[c] * albedo[c];
        }
        double hueLuminance = 0.0;
        for (int c = 0; c < 3; ++c) {
            const double a = row.absorption[c];
            EXPECT_NEAR(o.extinction[c], a * 0.29 / 290.0, a * 1e-9 + 1e-12) << row.name << " " << c;
            EXPECT_NEAR(o.hue[c], albedo[c] / luminance, 1e-5) << row.name << " " << c;
            EXPECT_NEAR(o.downwelling[c], a * kd[c] / 1160.0, 1e-10) << row.name << " " << c;
            hueLuminance += weights[c] * o.hue[c];
        }
        EXPECT_NEAR(hueLuminance, 1.0, 1e-5) << row.name;
        EXPECT_EQ(o.extinction.w, 1.0f) << row.name;
        EXPECT_EQ(o.hue.w, 0.0f) << row.name;
        EXPECT_EQ(o.downwelling.w, 0.0f) << row.name;
    }
}

} // namespace
} // namespace qz::render
