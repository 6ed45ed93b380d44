#include "formats/Light.h"
#include "support/archive/Bytes.h"
#include "support/scene/LightRecord.h"
#include "vrx/FormatError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace qz::formats {
namespace {

using testkit::DrmFile;
using testkit::DrmSection;
using testkit::LightRecord;

/// The light as section 1 of a file, after an unrelated section 0.
vrx::Drm lightFile(const LightRecord& record) {
    DrmFile file;
    file.sections.emplace_back();
    file.sections[0].type = 5;
    file.sections[0].id = 44;
    file.sections[0].data.resize(16);
    file.sections.push_back(testkit::lightSection(record, 77));
    return vrx::parseDrm(testkit::writeDrm(file));
}

std::optional<scene::Light> parse(const LightRecord& record) { return parseLight(lightFile(record), 1); }

LightRecord fullRecord() {
    LightRecord r;
    r.kind = 1;
    r.radius = 12.5f;
    r.intensity = 2.0f;
    r.params = {0.25f, -3.0f, 100.0f};
    r.colour = {255, 51, 0};
    for (size_t i = 0; i < r.ramp.size(); ++i) r.ramp[i] = 1.0f - float(i) / 254.0f;
    r.curvePresent = 1;
    r.rampScale = 0.75f;
    for (size_t i = 0; i < r.curve.size(); ++i) r.curve[i] = float(i) * 0.5f;
    r.cookiePresent = 1;
    r.cookieId = 0xC00C1Eu;
    r.cookieReference = true;
    r.cookieParams = {2.0f, 3.0f, 4.0f, 5.0f};
    r.shadow = 9;
    return r;
}

TEST(Light, ReadsEveryFieldOfTheRecord) {
    const std::optional<scene::Light> light = parse(fullRecord());
    ASSERT_TRUE(light);
    EXPECT_EQ(light->kind, 1);
    EXPECT_EQ(light->shadow, 1);
    EXPECT_FLOAT_EQ(light->colour.r, 2.0f);
    EXPECT_FLOAT_EQ(light->colour.g, 0.4f);
    EXPECT_FLOAT_EQ(light->colour.b, 0.0f);
    EXPECT_EQ(light->radius, 12.5f);
    EXPECT_EQ(light->params, (std::array<float, 3>{0.25f, -3.0f, 100.0f}));
    ASSERT_EQ(light->ramp.size(), 256u);
    EXPECT_EQ(light->ramp[0], 255);
    EXPECT_EQ(light->ramp[127], 128); // 1 - 127/254 = 0.5 exactly: half rounds up
    EXPECT_EQ(light->ramp[254], 0);
    EXPECT_EQ(light->ramp[255], 0);
    EXPECT_EQ(light->rampScale, 0.75f);
    ASSERT_EQ(light->curve.size(), 256u);
    EXPECT_EQ(light->curve[0], 0.0f);
    EXPECT_EQ(light->curve[255], 127.5f);
    EXPECT_EQ(light->cookie, 0xC00C1Eu);
    EXPECT_EQ(light->cookieParams, (std::array<float, 4>{2.0f, 3.0f, 4.0f, 5.0f}));

    // What the record does not hold keeps its initial value.
    const scene::Light initial;
    EXPECT_EQ(light->position, initial.position);
    EXPECT_EQ(light->axisZ, initial.axisZ);
    EXPECT_EQ(light->axisX, initial.axisX);
    EXPECT_EQ(light->axisY, initial.axisY);
    EXPECT_EQ(light->groups, 0xFFFFFFFFu);
    EXPECT_EQ(light->enabled, 1);
    EXPECT_EQ(light->zoneInner, 0.0f);
    EXPECT_EQ(light->zoneFade, 0.0f);
    EXPECT_EQ(light->zoneOffset, 0.0f);
}

TEST(Light, RampSamplesBecomeBytes) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float sample;
        uint8_t expected;
    };
    const Case cases[] = {
        {0.0f, 0},    {1.0f, 255},  {1.5f, 255}, {-0.2f, 0},   {0.5f, 128},      {0.25f, 64}, // 63.75
        {0.002f, 1},  {0.0019f, 0}, {nan, 0},    {-nan, 0},    {inf, 255},       {-inf, 0},
        {1.0f / 255.0f, 1}, {-0.0f, 0}, {0.998f, 254} /* 254.49 */, {0.9999f, 255},
    };
    LightRecord r;
    for (size_t i = 0; i < std::size(cases); ++i) r.ramp[i] = cases[i].sample;
    r.ramp[254] = 1.0f; // the last sample is read too
    const std::optional<scene::Light> light = parse(r);
    ASSERT_TRUE(light);
    ASSERT_EQ(light->ramp.size(), 256u);
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(light->ramp[i], cases[i].expected) << cases[i].sample;
    EXPECT_EQ(light->ramp[254], 255);
    EXPECT_EQ(light->ramp[255], 0);
}

TEST(Light, CurveOnlyWithAPositiveScale) {
    struct Case {
        uint8_t present;
        float scale;
        bool read;
    };
    const Case cases[] = {
        {1, 0.5f, true},  {7, 1e-30f, true}, {1, 0.0f, false},
        {1, -1.0f, false}, {1, std::numeric_limits<float>::quiet_NaN(), false}, {0, 2.0f, false},
    };
    for (const Case& c : cases) {
        LightRecord r = fullRecord();
        r.curvePresent = c.present;
        r.rampScale = c.scale;
        const std::optional<scene::Light> light = parse(r);
        ASSERT_TRUE(light);
        SCOPED_TRACE(std::to_string(c.present) + " " + std::to_string(c.scale));
        EXPECT_EQ(light->rampScale, c.read ? c.scale : 0.0f);
        EXPECT_EQ(light->curve.size(), c.read ? 256u : 0u);
        if (c.read) {
            EXPECT_EQ(light->curve[200], 100.0f);
        }
    }
}

TEST(Light, CookieOnlyForKindOneWithItsBlock) {
    struct Case {
        const char* what;
        uint32_t kind;
        uint8_t present;
        bool reference;
        uint32_t cookie;
        bool paramsRead;
    };
    const Case cases[] = {
        {"kind 1, block, texture reference", 1, 1, true, 0xC00C1Eu, true},
        {"kind 1, block, no reference", 1, 1, false, 0, true},
        {"kind 1, no block", 1, 0, true, 0, false},
        {"kind 0, block", 0, 1, true, 0, false},
    };
    for (const Case& c : cases) {
        LightRecord r = fullRecord();
        r.kind = c.kind;
        r.cookiePresent = c.present;
        r.cookieReference = c.reference;
        const std::optional<scene::Light> light = parse(r);
        ASSERT_TRUE(light) << c.what;
        EXPECT_EQ(light->cookie, c.cookie) << c.what;
        const std::array<float, 4> initial{1.0f, 0.0f, 0.0f, 0.0f};
        EXPECT_EQ(light->cookieParams, c.paramsRead ? r.cookieParams : initial) << c.what;
    }

    // A reference of another type is no cookie.
    DrmFile file;
    file.sections.push_back(testkit::lightSection(fullRecord()));
    file.sections[0].fifthList = {{2088, 7}};
    const vrx::Drm drm = vrx::parseDrm(testkit::writeDrm(file));
    EXPECT_EQ(parseLight(drm, 0)->cookie, 0u);
}

TEST(Light, KindAndBounds) {
    struct Case {
        const char* what;
        uint32_t kind;
        size_t size;
        std::string expected; // "none" for an empty result
    };
    const Case cases[] = {
        {"kind 2 is no light", 2, 5200, "none"},
        {"kind 2 reads nothing further", 2, 4, "none"},
        {"kind 0xFFFFFFFF", 0xFFFFFFFFu, 5200, "none"},
        {"kind word cut short", 0, 3, "section 1: read past end at 0"},
        {"kind 0 of 5196 bytes", 0, 5196, "section 1: read past end at 5196"},
        {"kind 1 of 5196 bytes", 1, 5196, "section 1: read past end at 5196"},
        {"kind 0 of 100 bytes", 0, 100, "section 1: read past end at 5196"},
        {"kind 0 of 5197 bytes", 0, 5197, "light"},
        {"kind 1 of 5197 bytes", 1, 5197, "light"},
    };
    for (const Case& c : cases) {
        LightRecord r = fullRecord();
        r.kind = c.kind;
        r.size = c.size;
        std::string got;
        try {
            got = parse(r) ? "light" : "none";
        } catch (const vrx::FormatError& e) {
            got = e.what();
        }
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

TEST(Light, ShadowByte) {
    for (uint8_t shadow : {0, 1, 0x80}) {
        LightRecord r;
        r.shadow = shadow;
        EXPECT_EQ(parse(r)->shadow, shadow ? 1 : 0) << int(shadow);
    }
}

} // namespace
} // namespace qz::formats
