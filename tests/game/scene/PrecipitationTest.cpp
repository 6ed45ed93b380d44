// The streak quads of the precipitation drops: bands and their batches,
// colours (red and blue exchanged, the depth colour clamped per byte), the
// side offset, and the drops that make no quad.
#include "game/scene/Precipitation.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <cmath>

namespace qz::app {
namespace {

/// A camera at the origin looking along +x, aspect 4:3.
render::BillboardBasis basis() {
    render::BillboardBasis b;
    b.right = {0, -1, 0};
    b.up = {0, 0, 1};
    b.forward = {1, 0, 0};
    b.aspect = 1.3333334f;
    return b;
}

fx::WeatherParams params() {
    fx::WeatherParams p;
    p.bandTextures[0] = 11, p.bandTextures[1] = 12, p.bandTextures[2] = 13;
    p.bandThresholds[0] = 0.1f, p.bandThresholds[1] = 0.3f, p.bandThresholds[2] = 0.6f, p.bandThresholds[3] = 0.8f;
    p.minWidth = 1.0f;
    p.width = 2.0f;
    p.streak = 3.0f;
    p.nearLimit = 10.0f;
    p.fadeDistance = 1000.0f;
    p.baseColour = 0xAA112233u;
    p.valid = true;
    return p;
}

/// `count` live drops 500 ahead, falling, spread along y.
PrecipitationState rain(int count, float intensity) {
    PrecipitationState s;
    for (int i = 0; i < count; ++i) {
        PrecipitationState::Drop& d = s.drops[size_t(2 * i)]; // every other slot, the rest free
        d = {.x = 500, .y = 10 * i, .z = 100, .vx = 2, .vz = -40, .life = 5, .variant = uint8_t(i & 3)};
    }
    s.liveCount = uint64_t(count);
    s.intensity = int32_t(intensity * 1024.0f);
    return s;
}

struct Built {
    std::vector<render::ParticleVertex> vertices{render::ParticleVertex{}}; // earlier contents stay
    std::vector<render::ParticleBatch> batches;
};

Built build(const PrecipitationState& s, const fx::WeatherParams& p) {
    Built b;
    buildPrecipitationQuads(s, p, basis(), b.vertices, b.batches);
    return b;
}

uint32_t alphaOf(uint32_t colour) { return colour >> 24; }

TEST(PrecipitationQuads, BandsChooseTexturesAndSplitTheDropsIntoBatches) {
    const fx::WeatherParams p = params();
    // Exactly t0: nothing; no live drops: nothing.
    EXPECT_TRUE(build(rain(4, 0.1f), p).batches.empty());
    EXPECT_TRUE(build(rain(0, 1.0f), p).batches.empty());

    // Just above t0: one batch of the weakest texture at alpha A x f.
    const float i = 0.2f;
    const Built weak = build(rain(4, i), p);
    ASSERT_EQ(weak.batches.size(), 1u);
    EXPECT_EQ(weak.batches[0].texture, 13u);
    EXPECT_EQ(weak.batches[0].firstVertex, 1u);
    EXPECT_EQ(weak.batches[0].vertexCount, 24u);
    EXPECT_EQ(weak.batches[0].blend, 1);
    const float f = (float(int32_t(i * 1024.0f)) / 1024.0f - 0.1f) / 0.2f;
    EXPECT_EQ(alphaOf(weak.vertices[1].colour), uint32_t(std::trunc(0xAA * f)));

    // Above t3, bit 0 clear: S = 0, every drop in the upper batch at alpha A.
    const Built strong = build(rain(4, 1.0f), p);
    ASSERT_EQ(strong.batches.size(), 1u);
    EXPECT_EQ(strong.batches[0].texture, 11u);
    EXPECT_EQ(alphaOf(strong.vertices[1].colour), 0xAAu);

    // Above t3, bit 0 set: the slots below half the live count (2: only slot
    // 0 of the drops in slots 0, 2, 4, 6) at alpha 0, the rest at A.
    fx::WeatherParams flagged = p;
    flagged.flags = 1;
    const Built halves = build(rain(4, 1.0f), flagged);
    ASSERT_EQ(halves.batches.size(), 2u);
    EXPECT_EQ(halves.batches[0].vertexCount, 6u);
    EXPECT_EQ(halves.batches[1].vertexCount, 18u);
    EXPECT_EQ(alphaOf(halves.vertices[halves.batches[0].firstVertex].colour), 0u);
    EXPECT_EQ(alphaOf(halves.vertices[halves.batches[1].firstVertex].colour), 0xAAu);

    // Between t2 and t3 without the flag: the drops cross-fade by number.
    const Built middle = build(rain(4, 0.7f), p);
    ASSERT_EQ(middle.batches.size(), 2u);
    EXPECT_EQ(middle.batches[0].texture, 12u);
    EXPECT_EQ(middle.batches[1].texture, 11u);
}

TEST(PrecipitationQuads, ColoursSwapRedAndBlueAndClampTheDepthBytes) {
    fx::WeatherParams p = params();
    const Built plain = build(rain(1, 1.0f), p);
    ASSERT_EQ(plain.vertices.size(), 7u);
    EXPECT_EQ(plain.vertices[1].colour, 0xAA332211u); // bytes 0x11, 0x22, 0x33, 0xAA from the lowest

    // A depth colour at three fade distances deep: each byte stops at 255
    // instead of carrying into its neighbour.
    p.baseColour = 0xFF000000u;
    p.depthColour = 0x00804020u;
    p.fadeDistance = 500.0f / 3.0f;
    const float k = 494.0f / p.fadeDistance; // the tail lies 500 - 2 x 3 ahead
    const Built deep = build(rain(1, 1.0f), p);
    const uint32_t c = deep.vertices[1].colour;
    EXPECT_EQ(c & 0xFFu, 0xFFu); // 0x80 x k, clamped (the third byte, moved down)
    EXPECT_EQ(c >> 8 & 0xFFu, uint32_t(std::trunc(0x40 * k)));
    EXPECT_EQ(c >> 16 & 0xFFu, uint32_t(std::trunc(0x20 * k)));
    EXPECT_EQ(c >> 24, 0xFFu);
}

TEST(PrecipitationQuads, DropsThatMakeNoQuadStillCountTowardTheLiveCount) {
    const fx::WeatherParams p = params();
    PrecipitationState s = rain(3, 1.0f);
    s.drops[0].vz = 0;               // no fall
    s.drops[2].x = 5;                // tail in front of the near limit
    const Built b = build(s, p);
    ASSERT_EQ(b.batches.size(), 1u);
    EXPECT_EQ(b.batches[0].vertexCount, 6u);
    // A drop whose streak has no length (the camera moved with it) makes no
    // quad, rather than one with NaN corners.
    PrecipitationState still = rain(1, 1.0f);
    still.cameraDelta = glm::vec3(2, 0, -40) * p.streak;
    EXPECT_TRUE(build(still, p).batches.empty());
    // Live slots past the live count are not drawn.
    PrecipitationState extra = rain(2, 1.0f);
    extra.liveCount = 1;
    EXPECT_EQ(build(extra, p).batches[0].vertexCount, 6u);
}

TEST(PrecipitationQuads, TheSideOffsetIsPerpendicularToTheStreakOnScreen) {
    const fx::WeatherParams p = params();
    const Built b = build(rain(1, 1.0f), p);
    const render::BillboardBasis cam = basis();
    const float sx = 1.3333334f / cam.aspect, sy = 1.1666666f;
    const auto screen = [&](glm::vec3 w) { return glm::vec2(glm::dot(w, cam.right) * sx, glm::dot(w, cam.up) * sy); };
    const glm::vec2 c0 = screen(b.vertices[1].position), c1 = screen(b.vertices[2].position);
    const glm::vec2 c2 = screen(b.vertices[3].position);
    const glm::vec2 across = c1 - c0, along = c2 - c1;
    EXPECT_NEAR(glm::dot(across, along), 0.0f, 1e-2f);
    // Head 500 ahead: W = max(1, 512 x 2 / 500); the side offset's length is
    // W x |(dx, dy)| / |d|, twice that across the quad.
    const glm::vec3 head(500, 0, 100), tail = head - glm::vec3(2, 0, -40) * p.streak;
    const glm::vec3 d(screen(tail - head), glm::dot(tail - head, cam.forward));
    const float w = std::max(1.0f, 512.0f * 2.0f / 500.0f);
    EXPECT_NEAR(glm::length(across), 2.0f * w * glm::length(glm::vec2(d)) / glm::length(d), 1e-3f);
    EXPECT_EQ(b.vertices[1].uv, glm::vec2(0, 0)); // variant 0, corner 0
    EXPECT_EQ(b.vertices[3].uv, glm::vec2(1, 1));
}

} // namespace
} // namespace qz::app
