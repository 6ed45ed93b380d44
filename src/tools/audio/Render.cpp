#include "tools/audio/Render.h"

#include "audio/Mixer.h"
#include "audio/SampleConvert.h"
#include "audio/SoundCategories.h"
#include "audio/SoundPlayer.h"
#include "audio/SoundTable.h"
#include "audio/Wav.h"
#include "tools/audio/Describe.h"
#include "tools/audio/PlexDescribe.h"
#include "tools/format/PrintfText.h"
#include "vrx/Drm.h"

#include <cmath>
#include <stdexcept>

namespace qz::tools::audio {
namespace {

using qz::audio::Mixer;

constexpr size_t kBlockFrames = 480;
constexpr double kDefaultSeconds = 5.0;
constexpr const char* kGlobalSoundInfo = "pc-w\\globalsoundinfo.drm";

/// Applies `wanted` unless every value equals the current one (a NaN never
/// does).
void applyReverb(Mixer& mixer, const qz::audio::ReverbProperties& wanted) {
    std::lock_guard lock(mixer.mutex);
    const qz::audio::ReverbProperties& current = mixer.reverb.properties;
    bool same = true;
    for (size_t i = 0; i < wanted.values.size(); ++i) same = same && wanted[i] == current[i];
    if (!same) mixer.reverb.setProperties(wanted);
}

std::vector<qz::audio::SoundCategory> gameCategories(const vrx::BigfileSet& archives) {
    std::optional<std::vector<uint8_t>> bytes = archives.read(kGlobalSoundInfo);
    if (!bytes) return {};
    return qz::audio::readSoundCategories(vrx::parseDrm(std::move(*bytes)));
}

} // namespace

std::string streamEntry(const std::string& name) { return "pc-w\\audio\\streams\\" + name + ".mul"; }

int renderCommand(const vrx::BigfileSet& archives, const AudioOptions& options, std::ostream& out) {
    const auto drm = std::make_shared<const vrx::Drm>(vrx::parseDrm(readEntry(archives, options.positionals.at(0))));
    qz::audio::SoundTable table;
    table.addDrm(drm);
    if (!options.idGiven) {
        listEffectDtps(*drm, table, out);
        return 0;
    }
    if (options.output.empty()) return 2;
    const qz::audio::SoundNode* root = table.find(options.id);
    if (!root) throw std::runtime_error("no SoundPlex DTP with that id");

    Mixer mixer;
    mixer.loadBank(*drm);
    if (options.reverb) applyReverb(mixer, *options.reverb);
    qz::audio::SoundPlayer player(&mixer);
    player.findSound = [&table](uint32_t id) { return table.find(id); };
    player.loadStream = [&archives](const std::string& name) -> std::shared_ptr<const qz::audio::Mul> {
        const std::optional<std::vector<uint8_t>> bytes = archives.read(streamEntry(name));
        if (!bytes) return nullptr; // a missing stream leaves its branch silent
        return std::make_shared<const qz::audio::Mul>(qz::audio::Mul::parse(bytes->data(), bytes->size()));
    };
    player.categories = gameCategories(archives);
    const uint32_t handle = player.play(root, {}, 0).handle;

    const double seconds = options.seconds > 0 ? options.seconds : kDefaultSeconds;
    const auto frames = uint64_t(double(mixer.sampleRate) * seconds);
    std::vector<float> block(2 * kBlockFrames);
    qz::audio::Pcm pcm;
    pcm.sampleRate = mixer.sampleRate;
    pcm.channels = 2;
    for (uint64_t at = 0; at < frames; at += kBlockFrames) {
        player.update(double(kBlockFrames) / mixer.sampleRate);
        mixer.mix(block.data(), kBlockFrames);
        for (float v : block) pcm.samples.push_back(qz::audio::mixToSample16(v));
    }
    qz::audio::writeWav(options.output, pcm);
    printPcmInfo(pcm, out);
    out << printfText("DTP %u %s, reverb %s; wrote %s\n", options.id, handle != 0 ? "started" : "silent",
                             options.reverb ? "on" : "off", options.output.c_str());
    return 0;
}

} // namespace qz::tools::audio
