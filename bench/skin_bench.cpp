// Mesh skinning: Mesh::skin against a plain per-vertex loop that blends the
// weighted skinning matrices, multiplies by the model matrix and transforms
// each vertex with glm. The argument is the number of weights per vertex:
// 1 (every vertex bound to one bone, the cached fast path) or 4.
#include "scene/model/Mesh.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

using namespace qz;

constexpr size_t kVertices = 1 << 16;
constexpr size_t kBones = 64;

struct SkinScene {
    scene::Mesh mesh;
    std::vector<glm::mat4> skin;
    glm::mat4 model{1.0f};
};

SkinScene makeScene(int weightsPerVertex) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    SkinScene s;
    for (size_t b = 0; b < kBones; ++b) {
        const glm::vec3 axis = glm::normalize(glm::vec3(unit(random), unit(random), unit(random)) + glm::vec3(0, 0, 2));
        s.skin.push_back(glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(unit(random), unit(random), unit(random))),
                                     unit(random), axis));
    }
    s.model = glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(10, 2, -3)), 0.4f, glm::vec3(0, 1, 0));
    s.mesh.vertices.resize(kVertices);
    s.mesh.skinWeights.resize(kVertices);
    for (size_t i = 0; i < kVertices; ++i) {
        scene::Vertex& v = s.mesh.vertices[i];
        v.position = {unit(random), unit(random), unit(random)};
        v.normal = glm::normalize(glm::vec3(unit(random), unit(random), 1.5f));
        v.tangent = glm::normalize(glm::vec3(1.5f, unit(random), unit(random)));
        v.binormal = glm::cross(v.normal, v.tangent);
        scene::SkinWeight& w = s.mesh.skinWeights[i];
        // Neighbouring vertices mostly share bones, as in a real mesh.
        const uint16_t base = uint16_t((i / 97 + random() % 3) % kBones);
        if (weightsPerVertex == 1) {
            w.bones = {base, 0, 0, 0};
            w.weights = {255, 0, 0, 0};
        } else {
            w.bones = {base, uint16_t((base + 1) % kBones), uint16_t((base + 5) % kBones), uint16_t((base + 9) % kBones)};
            w.weights = {120, 70, 40, 25};
        }
    }
    return s;
}

const SkinScene& sceneFor(int weightsPerVertex) {
    static const SkinScene one = makeScene(1);
    static const SkinScene four = makeScene(4);
    return weightsPerVertex == 1 ? one : four;
}

glm::vec3 direction(const glm::mat3& m, glm::vec3 v) {
    const glm::vec3 d = m * v;
    const float length = glm::length(d);
    return length > 0.0f ? d / length : d;
}

void BM_MeshSkin(benchmark::State& state) {
    const SkinScene& s = sceneFor(int(state.range(0)));
    std::vector<scene::Vertex> out;
    for (auto _ : state) {
        s.mesh.skin(s.skin.data(), s.skin.size(), out, s.model);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kVertices));
}
BENCHMARK(BM_MeshSkin)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);

void BM_MeshSkin_baseline(benchmark::State& state) {
    const SkinScene& s = sceneFor(int(state.range(0)));
    std::vector<scene::Vertex> out;
    for (auto _ : state) {
        out = s.mesh.vertices;
        for (size_t i = 0; i < out.size(); ++i) {
            const scene::SkinWeight& w = s.mesh.skinWeights[i];
            glm::mat4 blend(0.0f);
            float total = 0.0f;
            for (int k = 0; k < 4; ++k) {
                if (w.weights[k] == 0) continue;
                const float weight = float(w.weights[k]) / 255.0f;
                blend += weight * s.skin[w.bones[k]];
                total += weight;
            }
            const glm::mat4 m = s.model * (blend / total);
            const glm::mat3 r(m);
            scene::Vertex& v = out[i];
            v.position = glm::vec3(m * glm::vec4(v.position, 1.0f));
            v.normal = direction(r, v.normal);
            v.tangent = direction(r, v.tangent);
            v.binormal = direction(r, v.binormal);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kVertices));
}
BENCHMARK(BM_MeshSkin_baseline)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);

} // namespace
