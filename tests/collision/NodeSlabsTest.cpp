// The ray index's slab tests of a node's eight boxes, four and eight lanes
// at once, against the scalar slab test of each box: the same passing
// children and entries, and between the two vector forms the same bits in
// every lane, on boxes the ray touches at a face, flat boxes, unused slots
// and rays along the axes with zero and negative-zero components.
#include "collision/NodeSlabs.h"

#include "support/collision/CollisionMeshes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

namespace qz::collision {
namespace {

using testkit::CollisionRandom;

constexpr float kInf = std::numeric_limits<float>::infinity();

struct Case {
    RayIndex::Node node{};
    BihNode boxes[RayIndex::kWidth];
    SlabRay ray{glm::vec3(0.0f), glm::vec3(0, 0, 1)};
    float best = 0.0f;
};

// Eight slots: random boxes, some flat on an axis, some with a face
// through the ray's origin, and unused slots as the index leaves them.
Case randomNode(CollisionRandom& random, glm::vec3 origin) {
    Case c;
    for (size_t i = 0; i < RayIndex::kWidth; ++i) {
        const bool unused = random.below(6) == 0;
        glm::vec3 lo = random.below(2) ? random.inBox(20.0f) : origin + random.inBox(6.0f);
        glm::vec3 hi = lo + glm::vec3(random.range(0, 8), random.range(0, 8), random.range(0, 8));
        const uint32_t axis = random.below(3);
        switch (random.below(4)) {
        case 0: hi[axis] = lo[axis]; break;     // flat box
        case 1: lo[axis] = origin[axis]; break; // a face through the origin
        case 2: hi[axis] = origin[axis]; break;
        default: break;
        }
        if (unused) {
            lo = glm::vec3(kInf);
            hi = glm::vec3(-kInf);
        }
        c.boxes[i] = {glm::min(lo, hi), glm::max(lo, hi), 0, 0};
        for (int a = 0; a < 3; ++a) {
            c.node.bounds[a][i] = c.boxes[i].min[a];
            c.node.bounds[3 + a][i] = c.boxes[i].max[a];
        }
        c.node.child[i] = unused ? RayIndex::kNone : uint32_t(i);
    }
    return c;
}

glm::vec3 randomDirection(CollisionRandom& random) {
    glm::vec3 d = random.direction();
    if (random.below(4) == 0) { // along an axis, the other components +0 or -0
        d = glm::vec3(random.below(2) ? 0.0f : -0.0f, random.below(2) ? 0.0f : -0.0f, random.below(2) ? 0.0f : -0.0f);
        d[random.below(3)] = random.below(2) ? 1.0f : -1.0f;
    }
    return d;
}

// A ray from a random origin, a node about it and a best distance to
// test against.
Case randomCase(CollisionRandom& random) {
    const float bests[] = {0.0f, 3.0f, 25.0f, kInf};
    const glm::vec3 origin = random.inBox(20.0f);
    const SlabRay ray(origin, randomDirection(random));
    Case c = randomNode(random, origin);
    c.ray = ray;
    c.best = bests[random.below(4)];
    return c;
}

uint32_t bitsOf(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

TEST(NodeSlabs, VectorTestsPassTheChildrenTheScalarTestPassesWithItsEntries) {
    CollisionRandom random(31);
    int passed = 0;
    int flatRays = 0;
    for (int i = 0; i < 4000; ++i) {
        const Case c = randomCase(random);
        const SlabRay& ray = c.ray;
        const float best = c.best;
        float near[RayIndex::kWidth];
        const int pass = ray.anyFlat ? slabAll<true>(c.node, RayLanes(ray), best, near)
                                     : slabAll<false>(c.node, RayLanes(ray), best, near);
        flatRays += ray.anyFlat;
        SCOPED_TRACE("case " + std::to_string(i));
        for (size_t k = 0; k < RayIndex::kWidth; ++k) {
            const Span s = slab(ray, c.boxes[k]);
            const bool want = c.node.child[k] != RayIndex::kNone && spanPasses(s, best);
            ASSERT_EQ((pass >> k) & 1, int(want)) << "child " << k;
            if (want) EXPECT_EQ(near[k], s.near) << "child " << k; // the scalar test may give -0 for +0
            passed += want;
        }
        // A ray without flat axes gets the same answer from the general form.
        float general[RayIndex::kWidth];
        EXPECT_EQ(slabAll<true>(c.node, RayLanes(ray), best, general), pass);
        EXPECT_EQ(std::memcmp(general, near, sizeof near), 0);
    }
    EXPECT_GT(passed, 1000);
    EXPECT_GT(flatRays, 500);
}

TEST(NodeSlabs, EightWideTestMatchesTheFourWideOneInEveryLane) {
    if (!wideSlabsAvailable()) GTEST_SKIP() << "no AVX2 on this processor";
    CollisionRandom random(32);
    for (int i = 0; i < 4000; ++i) {
        const Case c = randomCase(random);
        const SlabRay& ray = c.ray;
        const float best = c.best;
        float want[RayIndex::kWidth];
        float got[RayIndex::kWidth];
        for (const bool anyFlat : {false, true}) {
            if (ray.anyFlat && !anyFlat) continue;
            const int wantPass = anyFlat ? slabAll<true>(c.node, RayLanes(ray), best, want)
                                         : slabAll<false>(c.node, RayLanes(ray), best, want);
            const int gotPass = anyFlat ? slabsWide<true>(c.node, ray, best, got)
                                        : slabsWide<false>(c.node, ray, best, got);
            SCOPED_TRACE("case " + std::to_string(i) + (anyFlat ? " flat" : ""));
            ASSERT_EQ(gotPass, wantPass);
            for (size_t k = 0; k < RayIndex::kWidth; ++k) EXPECT_EQ(bitsOf(got[k]), bitsOf(want[k])) << "child " << k;
        }
    }
}

} // namespace
} // namespace qz::collision
