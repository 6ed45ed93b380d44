// The effect runtime: one tick's particle update plus the frame's sprite
// lists for 10 000 live particles, against a plain loop that only moves the
// same particles (position += velocity, velocity += acceleration). The
// "step_share" counter is the time of one update as a share of the 1/60 s
// world step.
#include "fx/Runtime.h"
#include "render/RenderCommon.h"
#include "render/camera/Camera.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

using namespace qz;

constexpr size_t kParticles = 10000;
constexpr double kStepSeconds = 1.0 / 60.0;

/// A runtime holding kParticles particles of one textured definition that
/// live far longer than the benchmark runs, spread in front of the camera.
struct ParticleFixture {
    ParticleFixture() {
        fx::ObjectFx o;
        fx::ParticleDef d;
        d.rate = float(kParticles);
        d.emitterFrames = 0; // one burst
        d.lifeFrames = 65535;
        d.radiusMax = 400.0f;
        d.velocitySpread = glm::vec3(2.0f);
        d.acceleration = glm::vec3(0.0f, 0.0f, -0.01f);
        d.segment2 = d.velocitySegment = d.shapeSegment = -127;
        d.texture = 77;
        fx::ParticleKey first, last;
        first.colour = 0xFF80C0FFu;
        first.size = 6.0f;
        first.blend = 2;
        last.colour = 0x40FFFFFFu;
        last.size = 2.0f;
        last.time = 1.0f;
        d.keys = {first, last};
        o.particles_ = {d};
        fx::Command start;
        start.type = 3;
        runtime.runCommand(std::make_shared<const fx::ObjectFx>(std::move(o)), start,
                           glm::mat4(1.0f), 1, false);
        runtime.tick(glm::vec3(0.0f));
        camera.position = glm::vec3(-1000.0f, 0.0f, 0.0f);
        camera.fovDeg = 60.0f;
        camera.zNear = 1.0f;
        camera.zFar = 10000.0f;
    }
    fx::Runtime runtime;
    render::Camera camera;
};

void BM_EffectParticlesAndSprites(benchmark::State& state) {
    ParticleFixture f;
    if (f.runtime.particles().size() != kParticles) {
        state.SkipWithError("unexpected particle count");
        return;
    }
    std::vector<render::ParticleVertex> vertices;
    std::vector<render::ParticleBatch> batches;
    double seconds = 0.0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        f.runtime.tick(f.camera.position);
        f.runtime.buildSprites(f.camera, vertices, batches);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        benchmark::DoNotOptimize(vertices.data());
    }
    state.counters["step_share"] = seconds / double(state.iterations()) / kStepSeconds;
    state.counters["quads"] = double(vertices.size() / 6);
}
BENCHMARK(BM_EffectParticlesAndSprites)->Unit(benchmark::kMicrosecond);

/// Only the movement of the same particles.
void BM_EffectParticlesAndSprites_baseline(benchmark::State& state) {
    ParticleFixture f;
    struct Moving {
        glm::vec3 position, velocity, acceleration;
    };
    std::vector<Moving> moving;
    for (const fx::Particle& p : f.runtime.particles()) moving.push_back({p.position, p.velocity, p.acceleration});
    for (auto _ : state) {
        for (Moving& m : moving) {
            m.position += m.velocity;
            m.velocity += m.acceleration;
        }
        benchmark::DoNotOptimize(moving.data());
    }
}
BENCHMARK(BM_EffectParticlesAndSprites_baseline)->Unit(benchmark::kMicrosecond);

} // namespace
