// Seeds of the cinematic fuzz targets: .mul files carrying cinematic
// streams, movie subtitle files and the global animation data, from the
// test kit.
#include "Seeds.h"

#include "support/archive/Archive.h"
#include "support/audio/AudioMul.h"
#include "support/cine/CineAnimInfo.h"
#include "support/cine/CineStream.h"
#include "support/cine/CineSubtitles.h"
#include "support/archive/Drm.h"
#include "support/scene/LightRecord.h"

namespace qz::fuzzseeds {
namespace {

testkit::CineStreamSpec actorStream() {
    testkit::CineStreamSpec s;
    s.header.unit = "unit";
    s.header.markers = {{1, 2, 0}};
    testkit::CineActorSpec a;
    a.channel = 9;
    a.bones = {testkit::cineBoneFloats({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}})};
    a.lightChannel = 26;
    a.lights = {{0, 1, {}, 3}};
    s.header.actors = {a};
    s.header.cameras = {36};
    s.header.tails = true;
    const uint32_t n = testkit::cineChannelCount(s.header);
    for (int f = 0; f < 4; ++f) {
        std::vector<float> v(n, 1.0f);
        v[15] = float(f);
        s.values.push_back(testkit::floatBits(v));
    }
    s.runHeaders[15] = {0x10000004};
    s.texts[0] = testkit::mulSubtitleText({{0, "Hello"}, {1, "Salut"}});
    return s;
}

} // namespace

void writeCineStreamSeeds(const std::filesystem::path& dir) {
    const std::vector<uint8_t> stream = testkit::writeCineStream(actorStream());
    testkit::writeFile(dir / "actor.mul", testkit::writeMul({}, testkit::mulSplitPackets(1, stream, {40, 200})));
    testkit::writeFile(dir / "empty.mul", testkit::writeMul({}, testkit::mulSplitPackets(1, testkit::writeCineStream({}), {})));
    testkit::CineStreamSpec texts;
    texts.values = {{}, {}};
    texts.texts = {{0, "0\rOne\r"}, {1, "1\rDeux\r"}};
    std::vector<testkit::MulPacketSpec> packets = testkit::mulSplitPackets(1, testkit::writeCineStream(texts), {120});
    packets.insert(packets.begin() + 1, testkit::MulPacketSpec{0, 0, std::vector<uint8_t>(36, 0), std::nullopt});
    testkit::writeFile(dir / "texts.mul", testkit::writeMul({}, packets));
}

void writeMovieSubtitlesSeeds(const std::filesystem::path& dir) {
    testkit::writeFile(dir / "two.sch",
                       testkit::writeSch({{"lang_english", testkit::schScript({{0.5, "A\nB"}, {2, "C \"q\" \\"}})},
                                          {"LANG_FRENCH", testkit::schScript({{1, "D"}})}}));
    const std::string odd = "lang_german \"\\(abc)x\\(1e3\"\nlang_german \"\\(7.25\"\n";
    testkit::writeFile(dir / "odd.sch", std::vector<uint8_t>(odd.begin(), odd.end()));
}

void writeGlobalAnimInfoSeeds(const std::filesystem::path& dir) {
    testkit::GlobalAnimInfoSpec spec;
    spec.lightIds[0] = 600;
    spec.lightIds[2] = 601;
    testkit::LightRecord light;
    light.kind = 1;
    light.radius = 4;
    spec.sections = {testkit::lightSection(light, 600), testkit::lightSection(testkit::LightRecord{}, 601)};
    testkit::writeFile(dir / "lights.drm", testkit::writeDrm(testkit::globalAnimInfoDrm(spec)));
    spec.recordBytes = 60;
    testkit::writeFile(dir / "short.drm", testkit::writeDrm(testkit::globalAnimInfoDrm(spec)));
}

} // namespace qz::fuzzseeds
