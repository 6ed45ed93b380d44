// Object effects: parseObjectFx of a large effect section (4095 particle
// definitions, each with a 256-id texture-frame list and a 256-id material
// list) in files of growing section counts, against a loop that only reads
// the same record and list bytes. Sections are found by id through an index
// built once per read, so the ratio stays flat as the file grows.
#include "fx/ParseObjectFx.h"
#include "vrx/Drm.h"

#include "support/archive/Drm.h"
#include "support/fx/FxRecords.h"
#include "support/scene/Material.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <vector>

namespace {

using namespace qz;

constexpr uint32_t kParticles = 4095;
constexpr uint32_t kListIds = 256;
constexpr uint32_t kFirstMaterial = 1000;

/// The effect section first, then `sections` - 1 others: filler dtpdata
/// sections of unrelated ids, and the 256 materials at the end.
struct EffectFixture {
    explicit EffectFixture(size_t sections) {
        testkit::FxEffectSection effect;
        effect.id = 1;
        std::vector<uint32_t> frames(kListIds), materials(kListIds);
        for (uint32_t k = 0; k < kListIds; ++k) {
            frames[k] = 5000 + k;
            materials[k] = kFirstMaterial + k;
        }
        effect.particles.resize(kParticles);
        for (uint32_t i = 0; i < kParticles; ++i) {
            testkit::FxParticleRecord& p = effect.particles[i];
            p.firstColour = 0xFF000000u | i;
            p.lastColour = 0x00FF0000u;
            p.key1 = {0, 2.0f, 0, 30};
            p.lifeFrames = uint16_t(i);
            p.frames = testkit::FxIdList{frames, std::nullopt, std::nullopt};
            p.materials = testkit::FxIdList{materials, std::nullopt, std::nullopt};
        }
        testkit::DrmFile file;
        file.sections.push_back(testkit::effectSection(effect));
        const size_t fillers = sections > kListIds + 1 ? sections - kListIds - 1 : 0;
        for (size_t k = 0; k < fillers; ++k) {
            testkit::DrmSection s;
            s.type = uint8_t(k % 2 ? 7 : 10);
            s.id = uint32_t(100000 + k);
            s.data.assign(16, 0);
            file.sections.push_back(std::move(s));
        }
        for (uint32_t k = 0; k < kListIds; ++k) {
            testkit::MaterialSection m;
            m.id = kFirstMaterial + k;
            m.alphaMode = k % 6;
            m.stages = {{5000 + k, 0, 0, 0, 0}, {6000 + k, 3, 9, 0, 0}};
            m.group1First = 1;
            m.group2First = 2;
            file.sections.push_back(testkit::materialSection(m));
        }
        drm = vrx::parseDrm(testkit::writeDrm(file));
        // Where each particle's record and lists lie, for the baseline.
        const auto relocations = drm.relocations(0);
        const uint32_t first = relocations.at(16).offset;
        for (uint32_t i = 0; i < kParticles; ++i) {
            const uint32_t record = first + 380 * i;
            spans.push_back({record, 380});
            spans.push_back({relocations.at(record + 276).offset, 4 + 4 * kListIds});
            spans.push_back({relocations.at(record + 364).offset, 4 + 4 * kListIds});
        }
    }

    vrx::Drm drm;
    std::vector<std::pair<uint32_t, uint32_t>> spans; ///< offset and length in section 0
};

const EffectFixture& fixture(size_t sections) {
    static std::map<size_t, std::unique_ptr<EffectFixture>> fixtures;
    std::unique_ptr<EffectFixture>& f = fixtures[sections];
    if (!f) f = std::make_unique<EffectFixture>(sections);
    return *f;
}

void BM_ParseObjectFx(benchmark::State& state) {
    const EffectFixture& f = fixture(size_t(state.range(0)));
    for (auto _ : state) {
        fx::ObjectFx effects = fx::parseObjectFx(f.drm, -1, 0, -1, nullptr);
        if (effects.particles_.size() != kParticles || effects.particles_.back().materials.size() != kListIds) {
            state.SkipWithError("unexpected effects");
            break;
        }
        benchmark::DoNotOptimize(effects.particles_.data());
    }
}
BENCHMARK(BM_ParseObjectFx)->Arg(300)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond);

/// The same record and list bytes read as little-endian words and summed.
void BM_ParseObjectFx_baseline(benchmark::State& state) {
    const EffectFixture& f = fixture(size_t(state.range(0)));
    const uint8_t* data = f.drm.sections[0].data.data;
    for (auto _ : state) {
        uint64_t sum = 0;
        for (const auto& [offset, length] : f.spans)
            for (uint32_t k = 0; k < length; k += 4) sum += vrx::loadU32(data + offset + k);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ParseObjectFx_baseline)->Arg(300)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond);

} // namespace
