#include "render/translated/LightTextures.h"

#include "scene/TextureDecode.h"
#include "scene/model/Environment.h"
#include "scene/model/Texture.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace qz::render {
namespace {

void setTexel(std::vector<uint8_t>& image, int x, int y, uint8_t r, uint8_t g) {
    uint8_t* t = &image[(size_t(y) * kRampImageWidth + x) * 4];
    t[0] = r;
    t[1] = g;
    t[2] = 0;
    t[3] = 255;
}

/// Orders ramps by length, then by content; keys point into the lights.
struct RampLess {
    bool operator()(const std::vector<uint8_t>* a, const std::vector<uint8_t>* b) const {
        if (a->size() != b->size()) return a->size() < b->size();
        return !a->empty() && std::memcmp(a->data(), b->data(), a->size()) < 0;
    }
};

const scene::Texture* findTexture(std::span<const scene::Texture> textures, uint32_t id) {
    for (const scene::Texture& t : textures)
        if (t.id == id) return &t;
    return nullptr;
}

/// Resamples the texture's first level into one cookie layer.
void fillLayer(const scene::Texture& texture, uint8_t* layer) {
    if (texture.cube || texture.levels.empty()) return;
    const scene::TextureLevel& level = texture.levels[0];
    const std::vector<uint8_t> rgba = scene::decodeRgba8(texture.format, level.width, level.height,
                                                         level.data.data(), level.data.size());
    const uint64_t w = level.width, h = level.height;
    if (w == 0 || h == 0 || rgba.size() / 4 < w * h) return;
    for (uint64_t y = 0; y < uint64_t(kCookieSize); ++y) {
        for (uint64_t x = 0; x < uint64_t(kCookieSize); ++x) {
            const uint64_t sx = x * w / kCookieSize, sy = y * h / kCookieSize;
            std::copy_n(&rgba[(sy * w + sx) * 4], 4, &layer[(y * kCookieSize + x) * 4]);
        }
    }
}

} // namespace

std::vector<int32_t> lightRampRows(const scene::Environment& environment) {
    std::map<const std::vector<uint8_t>*, int32_t, RampLess> numbers;
    std::vector<int32_t> rows;
    rows.reserve(environment.lights.size());
    for (const scene::Light& light : environment.lights) {
        const auto it = numbers.try_emplace(&light.ramp, int32_t(numbers.size())).first;
        if (it->second >= kRampRows) it->second = 0;
        rows.push_back(light.ramp.size() == 256 ? it->second : -1);
    }
    return rows;
}

std::vector<uint8_t> lightRampImage(const scene::Environment& environment) {
    std::vector<uint8_t> image(size_t(kRampImageWidth) * kRampImageHeight * 4, 0);
    std::vector<const std::vector<uint8_t>*> ramps(kRampRows, nullptr);
    const std::vector<int32_t> rows = lightRampRows(environment);
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i] >= 0 && !ramps[rows[i]]) ramps[rows[i]] = &environment.lights[i].ramp;
    }
    for (int y = 0; y < kRampImageHeight; ++y) {
        for (int x = 0; x < kRampImageWidth; ++x) {
            if (y < kRampRows && ramps[y]) setTexel(image, x, y, (*ramps[y])[x], (*ramps[y])[x]);
            else if (y < kRampRows) setTexel(image, x, y, uint8_t(255 - x), uint8_t(255 - x));
            else if (y == kRampRows) setTexel(image, x, y, uint8_t(x), uint8_t(x));
            else setTexel(image, x, y, 0, 0);
        }
    }
    return image;
}

std::vector<uint32_t> lightCookieIds(const scene::Environment& environment) {
    std::vector<uint32_t> ids;
    for (const scene::Light& light : environment.lights) {
        if (ids.size() >= kCookieLayers) break;
        if (light.cookie != 0 && std::find(ids.begin(), ids.end(), light.cookie) == ids.end())
            ids.push_back(light.cookie);
    }
    return ids;
}

std::vector<uint8_t> cookieArray(std::span<const uint32_t> ids,
                                 std::span<const scene::Texture> textures) {
    constexpr size_t kLayerBytes = size_t(kCookieSize) * kCookieSize * 4;
    std::vector<uint8_t> array(kLayerBytes * kCookieLayers, 255);
    const size_t layers = std::min(ids.size(), kCookieLayers);
    for (size_t i = 0; i < layers; ++i) {
        if (const scene::Texture* texture = findTexture(textures, ids[i]))
            fillLayer(*texture, &array[i * kLayerBytes]);
    }
    return array;
}

} // namespace qz::render
