#pragma once

// A game sound over a synthetic install and a bare world: units are added
// by hand, every log line is kept.

#include "app/sound/GameSound.h"
#include "game/world/World.h"
#include "support/archive/Archive.h"
#include "support/archive/Drm.h"
#include "support/audio/AudioBank.h"
#include "support/audio/AudioIma.h"
#include "support/audio/AudioMul.h"
#include "vrx/BigfileSet.h"

#include <complex>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace qz::app::test {

/// A 0.1 s voice line stream whose English subtitle is `text`.
inline std::vector<uint8_t> streamSaying(const std::string& text) {
    testkit::MulHeaderSpec h;
    h.sampleRate = 22050;
    h.numSamples = 2205;
    h.channels = 1;
    h.volL[0] = h.volR[0] = 1.0f;
    h.mediaLength = 2205;
    std::vector<testkit::MulPacketSpec> packets = testkit::mulSoundPackets(
        {testkit::imaEncode(testkit::ImaCoding::Mul, testkit::sineSamples(2205, 300, 22050, 8000))}, 64);
    packets.insert(packets.begin() + 1, testkit::mulCinematicHeaderPacket(
                                            testkit::mulSubtitleFrame(0, testkit::mulSubtitleText({{0, text}}))));
    return testkit::writeMul(h, packets);
}

/// How strongly `block` (interleaved stereo at 48000 Hz, read on its left
/// channel) holds a sine of `hz`: the amplitude of that frequency.
inline float toneIn(const std::vector<float>& block, float hz) {
    std::complex<double> sum = 0;
    for (size_t i = 0; i < block.size() / 2; ++i)
        sum += double(block[2 * i]) * std::polar(1.0, -2.0 * std::numbers::pi * double(hz) * double(i) / 48000.0);
    return float(std::abs(sum) / double(block.size() / 2));
}

struct SoundRig {
    explicit SoundRig(std::vector<testkit::ArchiveRecord> records) {
        // An archive needs one record at least.
        records.push_back({"pc-w\\placeholder.txt", {1, 2, 3}});
        testkit::writeArchive(dir / "bigfile.000", std::move(records));
        bigfiles = std::make_unique<vrx::BigfileSet>(dir.path(), 1u);
        sound = std::make_unique<GameSound>(*bigfiles, mixer, [this](const std::string& l) { lines.push_back(l); });
        world = std::make_unique<game::World>(collision::CollisionMesh{}, nullptr, game::Spawn{}, game::PlayerTuning{});
    }

    /// Loads `file` as unit `name` at `offset` (a new unit generation).
    void addUnit(const std::string& name, const testkit::DrmFile& file, glm::vec3 offset = glm::vec3(0.0f)) {
        game::LoadedUnit unit;
        unit.name = name;
        unit.drm = std::make_shared<const vrx::Drm>(vrx::parseDrm(testkit::writeDrm(file)));
        unit.offset = offset;
        world->units().loadedForTest().push_back(std::move(unit));
        world->units().setGenerationForTest(world->units().generation() + 1);
    }
    void removeUnit(const std::string& name) {
        std::erase_if(world->units().loadedForTest(), [&](const game::LoadedUnit& u) { return u.name == name; });
        world->units().setGenerationForTest(world->units().generation() + 1);
    }
    /// One world tick as game sound sees it: a tick's worth of mixing, the
    /// tick count moves on, then game sound's tick.
    void tick() {
        mixer.mix(block.data(), block.size() / 2); // what the device plays between two ticks
        world->setTicks(world->ticks() + 1);
        sound->tick(*world);
    }
    /// The lines logged since the last call, with "qz-game: tick N " cut.
    std::vector<std::string> take() {
        std::vector<std::string> out;
        for (const std::string& l : lines) {
            const size_t at = l.starts_with("qz-game: tick ") ? l.find(' ', 14) : std::string::npos;
            out.push_back(at == std::string::npos ? l : l.substr(at + 1));
        }
        lines.clear();
        return out;
    }

    testkit::TempDir dir;
    std::unique_ptr<vrx::BigfileSet> bigfiles;
    audio::Mixer mixer;
    std::vector<float> block = std::vector<float>(2 * 800);
    std::vector<std::string> lines;
    std::unique_ptr<GameSound> sound;
    std::unique_ptr<game::World> world;
};

} // namespace qz::app::test
