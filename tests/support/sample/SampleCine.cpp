#include "support/sample/SampleCine.h"

#include "support/audio/AudioBank.h"
#include "support/audio/AudioIma.h"
#include "support/audio/AudioMul.h"
#include "support/cine/CineAnimInfo.h"
#include "support/cine/CineStream.h"
#include "support/cine/CineSubtitles.h"
#include "support/fx/FxFilter.h"
#include "support/scene/LightRecord.h"
#include "support/sample/SampleUnit.h"

#include <cmath>

namespace qz::testkit {
namespace {

CineStreamSpec sceneStream() {
    CineStreamSpec s;
    CineHeaderSpec& h = s.header;
    h.header4 = 1;
    h.unit = sample::kCineUnit;
    h.markers = {{1, uint32_t(sample::kCrateUid), 0}};
    CineActorSpec runner;
    runner.introUid = uint32_t(sample::kRunnerUid);
    runner.channel = 9;
    for (int b = 0; b < 4; ++b) runner.bones.push_back(cineBoneFloats({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}));
    runner.lightChannel = 9 + 3 + 14 * 4;
    runner.lights = {{1, 0, {}, 0}};
    h.actors = {runner};
    h.cameras = {9 + 3 + 14 * 4 + 10};
    const uint32_t channels = cineChannelCount(h);
    for (int f = 0; f < sample::kCineFrames; ++f) {
        std::vector<float> v(channels, 0.0f);
        for (unsigned c : {0u, 1u, 2u}) v[c] = 1.0f;                 // marker scale
        for (int b = 0; b < 4; ++b)
            for (unsigned c : {0u, 1u, 2u}) v[9 + 3 + 14 * b + c] = 1.0f; // bone scales
        v[9 + 3 + 6] = 0.1f * float(f);                              // the root walks along x
        v[9 + 3 + 14 + 5] = 0.05f * float(f);                        // the spine turns
        const unsigned camera = h.cameras[0];
        for (unsigned c : {0u, 1u, 2u}) v[camera + c] = 1.0f;
        v[camera + 8] = 5.0f;
        v[camera + 9] = 1.0f;          // field of view
        v[camera + 10] = 4.0f;         // looked through
        s.values.push_back(floatBits(v));
    }
    // The root's translation changes every frame: one per-frame run covers it.
    s.runHeaders[9 + 3 + 6] = {0x10000000u | uint32_t(sample::kCineFrames)};
    s.texts[0] = mulSubtitleText({{0, "Hello from the deep."}, {1, "Bonjour des profondeurs."}});
    s.texts[30] = mulSubtitleText({{0, "Keep moving."}, {1, "Continuez."}});
    s.texts[40] = mulSubtitleText({{1, "Vite !"}});
    return s;
}

std::vector<uint8_t> sceneMul() {
    const std::vector<uint8_t> stream = writeCineStream(sceneStream());
    const size_t header = writeCineHeader(sceneStream().header).size();
    std::vector<MulPacketSpec> cine = mulSplitPackets(1, stream, {header + 16, stream.size() / 2});
    const std::vector<std::vector<uint8_t>> blocks = {imaEncode(ImaCoding::Mul, sineSamples(1100, 440, 22050, 8000))};
    std::vector<MulPacketSpec> sound = mulSoundPackets(blocks, 16);
    std::vector<MulPacketSpec> packets;
    for (size_t i = 0; i < std::max(cine.size(), sound.size()); ++i) {
        if (i < cine.size()) packets.push_back(cine[i]);
        if (i < sound.size()) packets.push_back(sound[i]);
    }
    MulHeaderSpec h;
    h.sampleRate = 22050;
    h.numSamples = 1100;
    h.channels = 1;
    h.cinematic = 1;
    h.mediaLength = 1100;
    return writeMul(h, packets);
}

LightRecord animLight(uint32_t kind, float radius) {
    LightRecord light;
    light.kind = kind;
    light.radius = radius;
    light.intensity = 1.5f;
    light.colour = {240, 220, 200};
    for (size_t i = 0; i < light.ramp.size(); ++i) light.ramp[i] = 1.0f - float(i) / 254.0f;
    return light;
}

std::vector<uint8_t> globalAnimInfo() {
    GlobalAnimInfoSpec spec;
    spec.lightIds[0] = sample::kAnimLightIds[0];
    spec.lightIds[3] = sample::kAnimLightIds[1];
    spec.filterId = sample::kAnimFilterId;
    spec.sections = {lightSection(animLight(0, 8.0f), sample::kAnimLightIds[0]),
                     lightSection(animLight(1, 16.0f), sample::kAnimLightIds[1]),
                     filterResourceSection(patternedFilterResource(), sample::kAnimFilterId)};
    return writeDrm(globalAnimInfoDrm(spec));
}

std::vector<uint8_t> introSubtitles() {
    return writeSch({{"lang_english", schScript({{0.5, "Welcome, runner."}, {2.0, "The deep\nawaits."}})},
                     {"lang_french", schScript({{0.5, "Bienvenue."}})}});
}

} // namespace

void addSampleCinematics(SampleInstall& install) {
    install.bigfile.push_back({sample::kCine, sceneMul()});
    install.bigfile.push_back({sample::kGlobalAnimInfo, globalAnimInfo()});
    install.bigfile.push_back({sample::kIntroSubtitles, introSubtitles()});
}

} // namespace qz::testkit
