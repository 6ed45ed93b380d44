#include "scene/model/Light.h"

#include <gtest/gtest.h>

namespace qz::scene {
namespace {

Light zoned(uint8_t kind, float inner, float fade, float offset) {
    Light l;
    l.kind = kind;
    l.zoneInner = inner;
    l.zoneFade = fade;
    l.zoneOffset = offset;
    return l;
}

TEST(LightInfluence, Cases) {
    struct Case {
        const char* what;
        Light light;
        float distance;
        float expected;
    };
    Light disabled = zoned(1, 10, 4, 0);
    disabled.enabled = 0;
    // inner 10, fade 4: g = 10 - min(2, 3) = 8; full up to 8, zero from 12.
    const Case cases[] = {
        {"disabled", disabled, 0.0f, 0.0f},
        {"no fade zone", zoned(1, 10, 0, 0), 1000.0f, 1.0f},
        {"negative fade", zoned(1, 10, -1, 0), 1000.0f, 1.0f},
        {"inside", zoned(1, 10, 4, 0), 8.0f, 1.0f},
        {"half way", zoned(1, 10, 4, 0), 10.0f, 0.5f},
        {"at the edge", zoned(1, 10, 4, 0), 12.0f, 0.0f},
        {"beyond", zoned(1, 10, 4, 0), 20.0f, 0.0f},
        // inner 2, fade 4: g = 2 - min(2, 0.6) = 1.4
        {"small inner", zoned(1, 2, 4, 0), 3.4f, 0.5f},
        // kind 0 lights reduce the distance by the offset, not below 0
        {"kind 0 offset", zoned(0, 10, 4, 5), 15.0f, 0.5f},
        {"kind 0 offset clamps", zoned(0, 10, 4, 50), 15.0f, 1.0f},
        {"kind 1 ignores offset", zoned(1, 10, 4, 5), 15.0f, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(lightInfluence(c.light, glm::vec3(c.distance, 0.0f, 0.0f)), c.expected, 1e-5f) << c.what;
}

} // namespace
} // namespace qz::scene
