#include "tools/audio/Scan.h"

#include "audio/Fsb4.h"
#include "audio/Mul.h"
#include "audio/SoundPlex.h"
#include "audio/WaveSection.h"
#include "tools/audio/PlexDescribe.h"
#include "tools/format/PrintfText.h"
#include "vrx/BigfileSet.h"
#include "vrx/ByteView.h"
#include "vrx/Drm.h"
#include "vrx/FormatError.h"

#include <cstdio>
#include <cstring>
#include <system_error>
#include <vector>

namespace qz::tools::audio {
namespace {

constexpr size_t kKeptFailures = 20;

struct KindStats {
    size_t ok = 0;
    size_t fail = 0;
    double seconds = 0;
};

double secondsOf(const qz::audio::Pcm& pcm) {
    return pcm.sampleRate == 0 ? 0.0 : double(pcm.frames()) / pcm.sampleRate;
}

bool startsWith(const std::vector<uint8_t>& b, const char* magic) { return std::memcmp(b.data(), magic, 4) == 0; }

/// The state of one scan.
struct Scan {
    std::map<std::string, KindStats> kinds;
    FeatureCounts features;
    std::vector<std::string> failures;

    void fail(const std::string& line) {
        if (failures.size() < kKeptFailures) failures.push_back(line);
    }

    void bank(const std::vector<uint8_t>& b) {
        KindStats& k = kinds["FSB4"];
        const std::vector<qz::audio::FsbSample> samples = qz::audio::parseFsb4(b.data(), b.size());
        for (const qz::audio::FsbSample& s : samples) {
            k.seconds += secondsOf(qz::audio::decodeFsbSample(b.data(), b.size(), s));
            ++features[featureText("FSB4 '%s' mode 0x%X %u samples", s.name.c_str(), s.mode, s.lengthSamples)];
        }
        ++k.ok;
    }

    void sectionFile(std::vector<uint8_t> b) {
        const vrx::Drm drm = vrx::parseDrm(std::move(b));
        for (unsigned i = 0; i < drm.sections.size(); ++i) {
            if (drm.sections[i].type != vrx::section::kDtpData) continue;
            try {
                qz::audio::SoundPlexReader reader(drm);
                const qz::audio::SoundNode tree = qz::audio::parseNode(reader, {i, 0}, 0);
                FeatureCounts found;
                describePlexNode(found, tree);
                ++found["SoundPlex DTP"];
                for (const auto& [text, count] : found) features[text] += count;
            } catch (const std::exception&) {
                // most dtpdata sections hold other data
            }
        }
        for (const vrx::Drm::Section& s : drm.sections) {
            if (s.type != vrx::section::kWave) continue;
            KindStats& w = kinds["Wave"];
            try {
                const qz::audio::WaveSection h = qz::audio::readWaveSection(s.data.data, s.data.size);
                const qz::audio::Pcm pcm = qz::audio::decodeWave(s.data.data, s.data.size);
                ++w.ok;
                w.seconds += secondsOf(pcm);
                ++features[featureText("Wave mode 0x%X ch %u fsbRate %d unk %u", h.sample.mode, unsigned(pcm.channels),
                                  h.sample.defaultRate, h.unknown)];
                if (h.loopEnd != 0)
                    ++features[h.loopStart >= h.loopEnd || h.sample.lengthSamples < h.loopEnd
                                   ? "Wave loop points INVALID"
                                   : "Wave loop points valid"];
            } catch (const std::exception& e) {
                ++w.fail;
                fail("wave " + std::to_string(s.id) + ": " + e.what());
            }
        }
        ++kinds["DRM"].ok;
    }

    void stream(const std::vector<uint8_t>& b) {
        KindStats& k = kinds["MUL"];
        const qz::audio::Mul mul = qz::audio::Mul::parse(b.data(), b.size());
        k.seconds += secondsOf(mul.pcm);
        ++features["MUL " + std::to_string(mul.channels) + " ch"];
        if (!mul.subtitleList.empty()) ++features["MUL with subtitles"];
        if (mul.hasSceneFrames) ++features["MUL with scene frames"];
        if (mul.loopStart >= 0) ++features["MUL looping"];
        if (mul.pcm.frames() < mul.numSamples) ++features["MUL shorter than header numSamples"];
        ++k.ok;
    }

    /// True when the header passes the stream's header check.
    static bool plausibleStream(const std::vector<uint8_t>& b) {
        try {
            (void)qz::audio::Mul::parseHeader(b.data(), b.size());
            return true;
        } catch (const vrx::FormatError&) {
            return false;
        }
    }

    void entry(uint32_t nameHash, std::vector<uint8_t> b) {
        if (b.size() < 4) return;
        std::string kind;
        try {
            if (startsWith(b, "FSB4")) {
                kind = "FSB4";
                bank(b);
                return;
            }
            if (startsWith(b, "Mus!")) {
                ++kinds["Mus!"].ok;
                return;
            }
            const bool version19 = vrx::loadU32(b.data()) == 19;
            if (b.size() < 16 ? version19 : (startsWith(b, "CDRM") || version19)) {
                kind = "DRM";
                sectionFile(std::move(b));
                return;
            }
            if (b.size() < 2048) return;
            for (size_t at : {16, 20, 24, 28})
                if (vrx::loadU32(b.data() + at) != 0) return;
            if (!plausibleStream(b)) return;
            kind = "MUL";
            stream(b);
        } catch (const std::exception& e) {
            ++kinds[kind].fail;
            fail(kind + printfText(" %08X: ", nameHash) + e.what());
        }
    }
};

} // namespace

int scanInstall(const std::filesystem::path& gameDir, std::ostream& out) {
    std::vector<vrx::Archive> archives;
    archives.emplace_back(gameDir / "bigfile.000");
    std::error_code ec;
    if (std::filesystem::exists(gameDir / "patch.000", ec)) archives.emplace_back(gameDir / "patch.000");
    Scan scan;
    for (const vrx::Archive& archive : archives)
        for (const vrx::ArchiveEntry& e : archive.entries) scan.entry(e.nameHash, archive.read(e));
    size_t failed = 0;
    for (const auto& [name, k] : scan.kinds) {
        out << printfText("%-5s ok %zu fail %zu  %.1f s decoded\n", name.c_str(), k.ok, k.fail, k.seconds);
        failed += k.fail;
    }
    for (const auto& [text, count] : scan.features) out << printfText("  %6zu  %s\n", count, text.c_str());
    for (const std::string& line : scan.failures) out << "FAIL " << line << "\n";
    return failed > 0 ? 1 : 0;
}

} // namespace qz::tools::audio
