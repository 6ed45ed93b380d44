#include "cine/CineSampling.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <array>
#include <vector>

namespace qz::formats {
namespace {

constexpr float kTol = 2e-5f;

void expectNear(const glm::mat4& want, const glm::mat4& got, float tol, const char* what) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_NEAR(want[c][r], got[c][r], tol) << what << " [" << c << "][" << r << "]";
}

/// A transform block: scale, Euler angles, translation.
struct Block {
    glm::vec3 scale;
    glm::vec3 angles;
    glm::vec3 move;
    std::array<float, 9> channels() const {
        return {scale.x, scale.y, scale.z, angles.x, angles.y, angles.z, move.x, move.y, move.z};
    }
};

glm::quat glmEuler(glm::vec3 a) {
    return glm::angleAxis(a.z, glm::vec3(0, 0, 1)) * glm::angleAxis(a.y, glm::vec3(0, 1, 0)) *
           glm::angleAxis(a.x, glm::vec3(1, 0, 0));
}

/// glm's own composition of the blended transform.
glm::mat4 glmTransform(const Block& a, const Block& b, float t) {
    glm::quat qa = glmEuler(a.angles), qb = glmEuler(b.angles);
    if (qa.w < 0) qa = -qa;
    if (qb.w < 0) qb = -qb;
    const glm::quat q = glm::slerp(qa, qb, t);
    return glm::translate(glm::mat4(1.0f), glm::mix(a.move, b.move, t)) * glm::mat4_cast(q) *
           glm::scale(glm::mat4(1.0f), glm::mix(a.scale, b.scale, t));
}

TEST(CineSampling, EulerAnglesMatchAngleAxisProduct) {
    const glm::vec3 cases[] = {{0, 0, 0}, {0.3f, 0, 0}, {0, -1.2f, 0}, {0, 0, 2.5f}, {0.4f, -0.7f, 1.9f},
                               {3.0f, 2.9f, -3.1f}};
    for (const glm::vec3& a : cases) {
        const float v[4] = {99, a.x, a.y, a.z};
        const glm::quat got = eulerToQuat(v, 1), want = glmEuler(a);
        EXPECT_NEAR(want.w, got.w, 1e-6f);
        EXPECT_NEAR(want.x, got.x, 1e-6f);
        EXPECT_NEAR(want.y, got.y, 1e-6f);
        EXPECT_NEAR(want.z, got.z, 1e-6f);
        // x acts first: (1, 0, 0) turned by x alone stays, then y and z move it.
        const glm::vec3 ex = got * glm::vec3(1, 0, 0);
        const glm::vec3 ref = glm::angleAxis(a.z, glm::vec3(0, 0, 1)) *
                              (glm::angleAxis(a.y, glm::vec3(0, 1, 0)) * glm::vec3(1, 0, 0));
        EXPECT_NEAR(ref.x, ex.x, 1e-5f);
        EXPECT_NEAR(ref.y, ex.y, 1e-5f);
    }
}

TEST(CineSampling, TransformMatchesGlmSlerp) {
    struct Case {
        const char* name;
        Block a, b;
        float t;
    };
    const Case cases[] = {
        {"t = 0", {{1, 2, 3}, {0.1f, 0.2f, 0.3f}, {4, 5, 6}}, {{2, 2, 2}, {1.0f, -0.5f, 2.0f}, {0, 0, 0}}, 0.0f},
        {"t = 1", {{1, 2, 3}, {0.1f, 0.2f, 0.3f}, {4, 5, 6}}, {{2, 2, 2}, {1.0f, -0.5f, 2.0f}, {0, 0, 0}}, 1.0f},
        {"halfway", {{1, 1, 1}, {0, 0, 0}, {0, 0, 0}}, {{3, 1, 1}, {0, 0, 1.5f}, {2, 4, 6}}, 0.5f},
        // Rotations of z = 3.0 and z = -3.0 lie on opposite hemispheres: the
        // short way goes through pi.
        {"opposite hemispheres", {{1, 1, 1}, {0, 0, 3.0f}, {0, 0, 0}}, {{1, 1, 1}, {0, 0, -3.0f}, {0, 0, 0}}, 0.5f},
        {"opposite hemispheres t = 1", {{1, 1, 1}, {0.5f, 0, 3.0f}, {0, 0, 0}}, {{1, 1, 1}, {0, 0, -3.0f}, {1, 0, 0}}, 1.0f},
        {"identical rotations", {{1, 2, 1}, {0.7f, 0.1f, -0.4f}, {0, 0, 0}}, {{1, 1, 2}, {0.7f, 0.1f, -0.4f}, {3, 3, 3}}, 0.25f},
        {"large angles", {{1, 1, 1}, {6.0f, -5.0f, 4.0f}, {0, 0, 0}}, {{1, 1, 1}, {-2.0f, 3.5f, 0.2f}, {0, 0, 0}}, 0.7f},
    };
    for (const Case& c : cases) {
        const auto ca = c.a.channels(), cb = c.b.channels();
        std::vector<float> cur(12, 0.0f), nxt(12, 0.0f);
        std::copy(ca.begin(), ca.end(), cur.begin() + 2);
        std::copy(cb.begin(), cb.end(), nxt.begin() + 2);
        const CineBlend blend{glm::mat4(1.0f), cur.data(), nxt.data(), c.t};
        expectNear(glmTransform(c.a, c.b, c.t), cineTransform(blend, 2), kTol * 4, c.name);
    }
    // t = 0 and t = 1 give the frames' own transforms.
    const Block a{{1, 2, 3}, {0.5f, 0, 3.0f}, {4, 5, 6}}, b{{2, 1, 1}, {0, 0, -3.0f}, {1, 0, 0}};
    const auto ca = a.channels(), cb = b.channels();
    const CineBlend at0{glm::mat4(1.0f), ca.data(), cb.data(), 0.0f}, at1{glm::mat4(1.0f), ca.data(), cb.data(), 1.0f};
    expectNear(glmTransform(a, a, 0.0f), cineTransform(at0, 0), kTol, "current frame");
    expectNear(glmTransform(b, b, 0.0f), cineTransform(at1, 0), kTol, "next frame");
}

TEST(CineSampling, IdenticalRotationsBlendLinearlyUnnormalised) {
    // Two equal rotations take the linear branch: the rotation itself.
    const Block a{{1, 1, 1}, {0.3f, 0.6f, 0.9f}, {0, 0, 0}};
    const auto ca = a.channels();
    const CineBlend blend{glm::mat4(1.0f), ca.data(), ca.data(), 0.4f};
    expectNear(glm::mat4_cast(glmEuler(a.angles)), cineTransform(blend, 0), 1e-6f, "same rotation");
}

TEST(CineSampling, ZeroChannelsGiveZeroScale) {
    const std::array<float, 9> zero{};
    const CineBlend blend{glm::mat4(1.0f), zero.data(), zero.data(), 0.5f};
    const glm::mat4 m = cineTransform(blend, 0);
    expectNear(glm::mat4(glm::vec4(0), glm::vec4(0), glm::vec4(0), glm::vec4(0, 0, 0, 1)), m, 0.0f, "zero");
}

// --- Bone chains, against a double-precision reference built from glm's
// double types.

using DMat = glm::dmat4;

glm::dquat dEuler(double x, double y, double z) {
    return glm::angleAxis(z, glm::dvec3(0, 0, 1)) * glm::angleAxis(y, glm::dvec3(0, 1, 0)) *
           glm::angleAxis(x, glm::dvec3(1, 0, 0));
}

DMat dTransform(const float* cur, const float* nxt, double t, unsigned f) {
    glm::dquat a = dEuler(cur[f + 3], cur[f + 4], cur[f + 5]), b = dEuler(nxt[f + 3], nxt[f + 4], nxt[f + 5]);
    if (a.w < 0) a = -a;
    if (b.w < 0) b = -b;
    const auto mix = [&](unsigned c) { return cur[c] * (1 - t) + nxt[c] * t; };
    return glm::translate(DMat(1.0), glm::dvec3(mix(f + 6), mix(f + 7), mix(f + 8))) * glm::mat4_cast(glm::slerp(a, b, t)) *
           glm::scale(DMat(1.0), glm::dvec3(mix(f), mix(f + 1), mix(f + 2)));
}

TEST(CineSampling, BoneChains) {
    // Bones: 0 root (its flags 3 ignored), 1 child of 0 dividing by 0's
    // scale, 2 child of 1 taking bone 0 as parent, 3 naming itself as parent
    // (a root); the stream animates those four. Bones 4 and 5 follow at rest
    // offsets (5 from 4, chaining), 6 hangs from the origin.
    scene::Skeleton skeleton;
    skeleton.bones = {{-1, {}}, {0, {}}, {1, {}}, {3, {}}, {2, {1, 2, 3}}, {4, {0, 0, 1}}, {-1, {5, 0, 0}}};
    Cine::Actor actor;
    actor.boneCount = 4;
    actor.channel = 1;
    const unsigned channels = 1 + 3 + 14 * 4;
    std::vector<float> cur(channels), nxt(channels);
    const float flags[4] = {3, 1.9f, 2.5f, 0};
    for (unsigned k = 0; k < 4; ++k) {
        const unsigned f = actor.channel + 3 + 14 * k;
        const float s = 1.0f + 0.5f * float(k);
        const float block[2][9] = {{s, 2.0f, 0.5f, 0.1f * float(k), 0.7f, -0.3f, 1.0f, float(k), 0.0f},
                                   {s, 1.5f, 1.0f, 0.2f, -0.4f * float(k), 0.9f, 0.0f, 2.0f, float(k)}};
        for (unsigned i = 0; i < 9; ++i) {
            cur[f + i] = block[0][i];
            nxt[f + i] = block[1][i];
        }
        cur[f + 9] = flags[k];
        nxt[f + 9] = 0; // the next frame's flags are not read
        const float bind[3][3] = {{1, 0.1f * float(k), 0}, {0, 1, 0.2f}, {0.3f, 0, 1}};
        actor.bind.emplace_back(glm::vec4(bind[0][0], bind[0][1], bind[0][2], 0), glm::vec4(bind[1][0], bind[1][1], bind[1][2], 0),
                                glm::vec4(bind[2][0], bind[2][1], bind[2][2], 0), glm::vec4(0, 0, 0, 1));
    }
    const glm::mat4 origin = glm::translate(glm::mat4(1.0f), glm::vec3(10, 0, -5)) *
                             glm::mat4_cast(glm::angleAxis(0.5f, glm::vec3(0, 1, 0)));
    const double t = 0.3;
    const CineBlend blend{origin, cur.data(), nxt.data(), float(t)};
    const std::vector<glm::mat4> got = cineBoneMatrices(blend, actor, skeleton);

    const DMat o(origin);
    const auto block = [&](unsigned k) { return actor.channel + 3 + 14 * k; };
    std::vector<DMat> model(7), bone(7);
    model[0] = o * dTransform(cur.data(), nxt.data(), t, block(0));
    DMat local1 = dTransform(cur.data(), nxt.data(), t, block(1));
    const double s0[3] = {cur[block(0)] * (1 - t) + nxt[block(0)] * t, 2.0 * (1 - t) + 1.5 * t, 0.5 * (1 - t) + 1.0 * t};
    for (int c = 0; c < 3; ++c) local1[c] /= s0[c], local1[c][3] = 0;
    model[1] = model[0] * local1;
    model[2] = model[0] * dTransform(cur.data(), nxt.data(), t, block(2));
    model[3] = o * dTransform(cur.data(), nxt.data(), t, block(3));
    for (int k = 0; k < 4; ++k) bone[size_t(k)] = model[size_t(k)] * DMat(actor.bind[size_t(k)]);
    bone[4] = bone[2] * glm::translate(DMat(1.0), glm::dvec3(1, 2, 3));
    bone[5] = bone[4] * glm::translate(DMat(1.0), glm::dvec3(0, 0, 1));
    bone[6] = o * glm::translate(DMat(1.0), glm::dvec3(5, 0, 0));

    ASSERT_EQ(7u, got.size());
    for (size_t k = 0; k < 7; ++k) expectNear(glm::mat4(bone[k]), got[k], 1e-4f, ("bone " + std::to_string(k)).c_str());

    // More animated bones than the skeleton has: one matrix per skeleton bone.
    scene::Skeleton two;
    two.bones = {{-1, {}}, {0, {}}};
    const std::vector<glm::mat4> cut = cineBoneMatrices(blend, actor, two);
    ASSERT_EQ(2u, cut.size());
    expectNear(got[0], cut[0], 0.0f, "cut bone 0");
    expectNear(got[1], cut[1], 0.0f, "cut bone 1");
    EXPECT_TRUE(cineBoneMatrices(blend, actor, scene::Skeleton{}).empty());
}

} // namespace
} // namespace qz::formats
