// The body's wetness: regions wetted in water and drying out of it, and the
// bones drying along their chains one after another.

#include "game/world/water/Wetness.h"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace qz::game {

namespace {

/// One drying chain: its region, the bones in drying order and the bone
/// whose value before this update the first bone waits for (−1: none).
struct WetChain {
    int region;
    int predecessor;
    std::initializer_list<int> bones;
};

constexpr float kDryPerFrame = 0.0002f;

const std::array<WetChain, 11>& chains() {
    static const std::array<WetChain, 11> kChains{{
        {6, -1, {17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35,
                 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51}},
        {5, 51, {16, 52, 77, 102, 104, 103, 105, 15, 14}},
        {4, 14, {1, 2, 3}},
        {1, 3, {9, 10}},
        {1, 3, {4, 5}},
        {1, 5, {11, 12, 13}},
        {1, 5, {6, 7, 8}},
        {3, 51, {78, 79, 97, 98, 99, 100, 101}},
        {3, 51, {53, 54, 72, 73, 74, 75, 76}},
        {2, 76, {80, 81, 82, 84, 87, 90, 93, 83, 85, 88, 91, 94, 86, 89, 92, 95}},
        {2, 76, {55, 56, 57, 59, 62, 65, 68, 58, 60, 63, 66, 69, 61, 64, 67, 70}},
    }};
    return kChains;
}

} // namespace

void Wetness::update(float frames) {
    for (int i = 0; i < kRegions; ++i) {
        float& r = regions[size_t(i)];
        r += (inWater >> i) & 1 ? frames : -kDryPerFrame * frames;
        r = std::clamp(r, 0.0f, 1.0f);
    }
    const float dry = kDryPerFrame * frames;
    const std::array<float, kBones> before = bones;
    for (const WetChain& chain : chains()) {
        const float region = regions[size_t(chain.region)];
        const float threshold = 1.0f - 0.2f / float(chain.bones.size());
        float p = chain.predecessor < 0 ? 0.0f : before[size_t(chain.predecessor)];
        for (int bone : chain.bones) {
            float& v = bones[size_t(bone)];
            const float old = v;
            if (v <= region) v = region;
            else if (p < threshold && p < v) v = std::max(v - dry, region);
            p = old;
        }
    }
}

} // namespace qz::game
