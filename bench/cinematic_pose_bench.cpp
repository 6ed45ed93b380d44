// The cinematic player's per-frame posing: 10 actors of 100 streamed bones,
// each with a 5,000-vertex skinned mesh, through cineBoneMatrices, the skin
// matrices and Mesh::skin, against copying the same vertices; the counter
// "frame_share" is the posing's part of a 60 Hz frame (16.67 ms).
#include "cine/CineSampling.h"
#include "formats/anim/BoneMatrices.h"
#include "scene/model/Mesh.h"
#include "scene/model/Skeleton.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace qz {
namespace {

constexpr int kActors = 10;
constexpr uint32_t kBones = 100;
constexpr size_t kVertices = 5000;

struct PoseFixture {
    formats::Cine::Actor actor;
    scene::Skeleton skeleton;
    scene::Mesh mesh;
    std::vector<float> current, next;
    formats::CineBlend blend;

    PoseFixture() {
        actor.boneCount = kBones;
        actor.channel = 0;
        actor.bind.assign(kBones, glm::mat4(1.0f));
        const uint32_t channels = formats::kCineActorHeadChannels + formats::kCineBoneChannels * kBones;
        current.assign(channels, 0.0f);
        for (uint32_t b = 0; b < kBones; ++b) {
            const uint32_t base = formats::kCineActorHeadChannels + formats::kCineBoneChannels * b;
            current[base] = current[base + 1] = current[base + 2] = 1.0f;
            current[base + 5] = 0.01f * float(b);
            current[base + 6] = 2.0f;
        }
        next = current;
        for (float& v : next) v *= 1.01f;
        blend.current = current.data();
        blend.next = next.data();
        blend.t = 0.5f;
        skeleton.bones.resize(kBones);
        for (uint32_t b = 0; b < kBones; ++b) {
            skeleton.bones[b].parent = int32_t(b) - 1;
            skeleton.bones[b].offset = glm::vec3(2.0f, 0.0f, 0.0f);
        }
        mesh.vertices.resize(kVertices);
        mesh.skinWeights.resize(kVertices);
        for (size_t v = 0; v < kVertices; ++v) {
            mesh.vertices[v].position = glm::vec3(float(v % 100), float(v / 100), 0.0f);
            mesh.skinWeights[v] = {{uint16_t(v % kBones), uint16_t((v + 1) % kBones), 0, 0}, {200, 55, 0, 0}};
        }
    }
};

const PoseFixture& fixture() {
    static const PoseFixture f;
    return f;
}

void BM_CinematicPose(benchmark::State& state) {
    const PoseFixture& f = fixture();
    std::vector<scene::Vertex> out;
    for (auto _ : state) {
        for (int a = 0; a < kActors; ++a) {
            const std::vector<glm::mat4> bones = formats::cineBoneMatrices(f.blend, f.actor, f.skeleton);
            const std::vector<glm::mat4> skin = anim::skinMatrices(f.skeleton, bones.data(), bones.size());
            f.mesh.skin(skin.data(), skin.size(), out, glm::mat4(1.0f));
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.counters["frame_share"] =
        benchmark::Counter(double(state.iterations()) / 60.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CinematicPose)->Unit(benchmark::kMillisecond);

/// The same vertices copied, once per actor.
void BM_CinematicPose_baseline(benchmark::State& state) {
    const PoseFixture& f = fixture();
    std::vector<scene::Vertex> out(kVertices);
    for (auto _ : state) {
        for (int a = 0; a < kActors; ++a) {
            std::memcpy(out.data(), f.mesh.vertices.data(), kVertices * sizeof(scene::Vertex));
            benchmark::DoNotOptimize(out.data());
        }
    }
}
BENCHMARK(BM_CinematicPose_baseline)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qz
