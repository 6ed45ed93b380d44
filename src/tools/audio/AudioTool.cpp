#include "tools/audio/AudioTool.h"

#include "tools/audio/CommandLine.h"
#include "tools/audio/Describe.h"
#include "tools/audio/MusicRender.h"
#include "tools/audio/Play.h"
#include "tools/audio/Render.h"
#include "tools/audio/Scan.h"
#include "vrx/BigfileSet.h"

#include <exception>

namespace qz::tools::audio {
namespace {

constexpr int kUsage = 2;

int usage(std::ostream& err) {
    err << kUsageText;
    return kUsage;
}

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() < 2) return usage(err);
    const AudioOptions o = parseAudioOptions(args);
    if (o.command == "scan") return scanInstall(o.gameDir, out);
    if (o.positionals.empty()) return usage(err);
    const uint32_t mask = languageMask(o.language);
    const vrx::BigfileSet archives(o.gameDir, mask);
    const std::string& path = o.positionals[0];
    if (o.command == "list") {
        const qz::audio::Pcm pcm = loadAudio(archives, path, o.id, o.idGiven, true, out);
        if (pcm.channels >= 1) printPcmInfo(pcm, out);
        return 0;
    }
    if (o.command == "decode") {
        if (o.output.empty()) return usage(err);
        decodeCommand(archives, o, out);
        return 0;
    }
    if (o.command == "render") {
        const int code = renderCommand(archives, o, out);
        return code == kUsage ? usage(err) : code;
    }
    if (o.command == "mus") {
        renderMusic(archives, path, o.music, o.output, o.seconds, out);
        return 0;
    }
    if (o.command == "play") {
        playCommand(archives, o, out);
        return 0;
    }
    return usage(err);
}

} // namespace

int runAudioTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    try {
        return run(args, out, err);
    } catch (const std::exception& e) {
        out.flush();
        err << "error: " << e.what() << "\n";
        return 1;
    }
}

} // namespace qz::tools::audio
