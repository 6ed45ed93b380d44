#include "render/translated/LightTextures.h"
#include "scene/model/Environment.h"
#include "scene/model/Texture.h"

#include <gtest/gtest.h>

namespace qz::render {
namespace {

scene::Light withRamp(std::vector<uint8_t> ramp, uint32_t cookie = 0) {
    scene::Light l;
    l.ramp = std::move(ramp);
    l.cookie = cookie;
    return l;
}

std::vector<uint8_t> ramp(uint8_t seed) {
    std::vector<uint8_t> r(256);
    for (int i = 0; i < 256; ++i) r[i] = uint8_t(seed * 7 + i);
    return r;
}

TEST(LightRampRows, NumberingOverflowAndBadRamps) {
    scene::Environment env;
    env.lights.push_back(withRamp(ramp(0)));
    env.lights.push_back(withRamp(std::vector<uint8_t>(10, 1))); // consumes number 1
    env.lights.push_back(withRamp(ramp(0)));                      // shares number 0
    env.lights.push_back(withRamp(ramp(1)));
    env.lights.push_back(withRamp({}));                           // empty: -1, number 3
    env.lights.push_back(withRamp(std::vector<uint8_t>(10, 1)));
    EXPECT_EQ(lightRampRows(env), (std::vector<int32_t>{0, -1, 0, 2, -1, -1}));
    // 100 different ramps: lights 97 to 100 (numbers 96 to 99) get row 0, and
    // so does a later light sharing such a ramp.
    scene::Environment many;
    for (int i = 0; i < 100; ++i) many.lights.push_back(withRamp(ramp(uint8_t(i))));
    many.lights.push_back(withRamp(ramp(97)));
    const std::vector<int32_t> rows = lightRampRows(many);
    ASSERT_EQ(rows.size(), 101u);
    for (int i = 0; i < 96; ++i) EXPECT_EQ(rows[i], i);
    for (int i = 96; i < 101; ++i) EXPECT_EQ(rows[i], 0) << i;
}

TEST(LightRampImage, Rows) {
    scene::Environment env;
    env.lights.push_back(withRamp(ramp(3)));
    env.lights.push_back(withRamp(ramp(4)));
    const std::vector<uint8_t> image = lightRampImage(env);
    ASSERT_EQ(image.size(), 256u * 128u * 4u);
    auto texel = [&](int x, int y) {
        const uint8_t* t = &image[(y * 256 + x) * 4];
        return std::array<uint8_t, 4>{t[0], t[1], t[2], t[3]};
    };
    using T = std::array<uint8_t, 4>;
    for (int x : {0, 100, 255}) {
        const uint8_t r0 = ramp(3)[x], r1 = ramp(4)[x];
        EXPECT_EQ(texel(x, 0), (T{r0, r0, 0, 255}));
        EXPECT_EQ(texel(x, 1), (T{r1, r1, 0, 255}));
        EXPECT_EQ(texel(x, 2), (T{uint8_t(255 - x), uint8_t(255 - x), 0, 255})) << "unused row";
        EXPECT_EQ(texel(x, 95), (T{uint8_t(255 - x), uint8_t(255 - x), 0, 255}));
        EXPECT_EQ(texel(x, 96), (T{uint8_t(x), uint8_t(x), 0, 255})) << "rising ramp";
        EXPECT_EQ(texel(x, 97), (T{0, 0, 0, 255}));
        EXPECT_EQ(texel(x, 127), (T{0, 0, 0, 255}));
    }
}

TEST(LightCookieIds, DistinctNonZeroAtMost16) {
    scene::Environment env;
    for (uint32_t id : {0u, 5u, 9u, 5u, 0u, 9u, 3u}) env.lights.push_back(withRamp({}, id));
    EXPECT_EQ(lightCookieIds(env), (std::vector<uint32_t>{5, 9, 3}));
    scene::Environment many;
    for (uint32_t id = 1; id <= 20; ++id) many.lights.push_back(withRamp({}, id));
    EXPECT_EQ(lightCookieIds(many).size(), 16u);
    EXPECT_EQ(lightCookieIds(many).back(), 16u);
}

scene::Texture texture(uint32_t id, uint32_t w, uint32_t h, uint8_t format = 0) {
    scene::Texture t;
    t.id = id;
    t.format = format;
    scene::TextureLevel level;
    level.width = w;
    level.height = h;
    for (uint32_t i = 0; i < w * h; ++i)
        level.data.insert(level.data.end(), {uint8_t(i), uint8_t(i >> 8), 7, 200});
    t.levels.push_back(level);
    return t;
}

TEST(CookieArray, LayersResampledByNearestTexel) {
    std::vector<scene::Texture> textures;
    textures.push_back(texture(11, 2, 3));
    textures.push_back(texture(11, 4, 4)); // the first with an id wins
    scene::Texture cube = texture(12, 2, 2);
    cube.cube = true;
    textures.push_back(cube);
    scene::Texture bare = texture(13, 2, 2);
    bare.levels.clear();
    textures.push_back(bare);
    scene::Texture shortDxt = texture(14, 2, 2, scene::texture_format::kDxt1);
    shortDxt.levels[0].data.resize(4); // a DXT1 block needs 8 bytes: decodes to nothing
    textures.push_back(shortDxt);
    textures.push_back(texture(15, 512, 1));
    scene::Texture red = texture(16, 4, 4, scene::texture_format::kDxt1);
    red.levels[0].data = {0x00, 0xF8, 0x00, 0x00, 0, 0, 0, 0}; // c0 pure red, every index 0
    textures.push_back(red);
    const std::vector<uint32_t> ids = {12, 11, 99, 13, 14, 15, 16};
    const std::vector<uint8_t> array = cookieArray(ids, textures);
    constexpr size_t kLayer = 256 * 256 * 4;
    ASSERT_EQ(array.size(), kLayer * 16);
    auto texel = [&](size_t layer, int x, int y) {
        const uint8_t* t = &array[layer * kLayer + (size_t(y) * 256 + x) * 4];
        return std::array<uint8_t, 4>{t[0], t[1], t[2], t[3]};
    };
    using T = std::array<uint8_t, 4>;
    const T white{255, 255, 255, 255};
    for (size_t layer : {0u, 2u, 3u, 4u, 7u, 15u}) {
        EXPECT_EQ(texel(layer, 0, 0), white) << layer;
        EXPECT_EQ(texel(layer, 255, 255), white) << layer;
    }
    // Layer 1: the 2 x 3 texture; (x, y) samples (x x 2 / 256, y x 3 / 256).
    EXPECT_EQ(texel(1, 0, 0), (T{0, 0, 7, 200}));
    EXPECT_EQ(texel(1, 127, 85), (T{0, 0, 7, 200}));
    EXPECT_EQ(texel(1, 128, 85), (T{1, 0, 7, 200}));
    EXPECT_EQ(texel(1, 128, 86), (T{3, 0, 7, 200}));
    EXPECT_EQ(texel(1, 255, 255), (T{5, 0, 7, 200}));
    // Layer 5: 512 x 1 keeps every second texel.
    EXPECT_EQ(texel(5, 3, 0), (T{6, 0, 7, 200}));
    EXPECT_EQ(texel(5, 200, 17), (T{144, 1, 7, 200}));
    // Layer 6: a DXT1 texture through the scene's decoder.
    EXPECT_EQ(texel(6, 0, 0), (T{255, 0, 0, 255}));
    EXPECT_EQ(texel(6, 255, 255), (T{255, 0, 0, 255}));
    // Only 16 layers are filled.
    const std::vector<uint32_t> seventeen(17, 11);
    EXPECT_EQ(cookieArray(seventeen, textures).size(), kLayer * 16);
}

} // namespace
} // namespace qz::render
