// Seeds of the world tick's fuzz target: cinematic streams in .mul files,
// made by the test kit.
#include "Seeds.h"

#include "support/archive/Archive.h"
#include "support/audio/AudioMul.h"
#include "support/cine/CineStream.h"

namespace qz::fuzzseeds {
namespace {

using namespace testkit;

std::vector<uint8_t> mulOf(const std::vector<uint8_t>& stream) {
    MulPacketSpec packet;
    packet.type = 1;
    packet.payload = stream;
    return writeMul(MulHeaderSpec{}, {packet});
}

} // namespace

void writeApplyCinematicEndSeeds(const std::filesystem::path& dir) {
    CineStreamSpec spec;
    spec.header.markers = {{5, 2, 0}};
    CineActorSpec player;
    player.introUid = 0xFFFFFFFFu;
    player.channel = 9;
    player.bones = {cineBoneFloats({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}})};
    spec.header.actors = {player};
    const uint32_t channels = cineChannelCount(spec.header);
    std::vector<float> last(channels, 0.0f);
    last[17] = 1.0f;
    last[18] = 10.0f;
    spec.values = {floatBits(std::vector<float>(channels, 0.0f)), floatBits(last)};
    const std::vector<uint8_t> stream = writeCineStream(spec);
    const std::vector<uint8_t> whole = mulOf(stream);
    writeFile(dir / "player-actor", whole);
    writeFile(dir / "truncated", std::vector<uint8_t>(whole.begin(), whole.begin() + 2100));
    spec.values.clear();
    writeFile(dir / "no-frames", mulOf(writeCineStream(spec)));
}

} // namespace qz::fuzzseeds
