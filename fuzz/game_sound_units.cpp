// A unit file as game sound reads it: its banks, sfx markers and barks
// synced, 60 ticks of the player walking through it, and its reverb
// settings applied at places the input names. Malformed data may only give
// game sound's own messages; nothing may escape a call.
#include "Check.h"
#include "DrmInput.h"
#include "ScratchDirectory.h"

#include "app/sound/GameSound.h"
#include "game/world/World.h"
#include "support/archive/Archive.h"
#include "vrx/BigfileSet.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

/// An archive without game sound's files: every sound comes from the input.
const qz::vrx::BigfileSet& emptyArchives() {
    static const std::unique_ptr<qz::vrx::BigfileSet> set = [] {
        const std::filesystem::path& dir = qz::fuzz::scratchDirectory().path();
        qz::testkit::writeArchive(dir / "bigfile.000", {{"pc-w\\placeholder.txt", {1}}});
        return std::make_unique<qz::vrx::BigfileSet>(dir, 1u);
    }();
    return *set;
}

uint32_t wordAt(const uint8_t* data, size_t size, size_t at) {
    uint32_t w = 0;
    for (size_t k = 0; k < 4; ++k) w |= uint32_t(at + k < size ? data[at + k] : 0) << (8 * k);
    return w;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::optional<qz::vrx::Drm> drm = qz::fuzz::parseDrmInput(data, size);
    if (!drm) return 0;
    qz::audio::Mixer mixer;
    qz::app::GameSound sound(emptyArchives(), mixer, [](const std::string& line) {
        qz::fuzz::checkThat(line.starts_with("qz-game: "), "game sound's lines begin with its prefix");
    });
    qz::game::World world(qz::collision::CollisionMesh{}, nullptr, qz::game::Spawn{}, qz::game::PlayerTuning{});
    qz::game::LoadedUnit unit;
    unit.name = "fuzzed";
    unit.drm = std::make_shared<const qz::vrx::Drm>(std::move(*drm));
    const size_t sections = unit.drm->sections.size();
    world.units().loadedForTest().push_back(std::move(unit));
    world.units().setGenerationForTest(1);
    std::vector<float> block(2 * 800);
    for (int t = 0; t < 60; ++t) {
        // The player walks a spiral through the unit's first thousand units.
        const float a = 0.2f * float(t);
        world.player().current.position = {float(t) * 16.0f * std::cos(a), float(t) * 16.0f * std::sin(a), 0.0f};
        world.setTicks(world.ticks() + 1);
        sound.tick(world);
        mixer.mix(block.data(), 800);
        if (t % 20 == 0) {
            const uint32_t w = wordAt(data, size, size_t(t) * 4);
            const qz::vrx::Pointer at{sections == 0 ? w & 3 : (w & 0xFF) % uint32_t(sections + 1), w >> 8};
            sound.applyReverb(world, "fuzzed", at);
            sound.applyReverb(world, "fuzzed", {at.section, at.offset & 0xFF});
        }
    }
    for (float v : block) qz::fuzz::checkThat(std::isfinite(v), "the mix stays finite");
    return 0;
}
