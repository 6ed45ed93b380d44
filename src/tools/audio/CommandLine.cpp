#include "tools/audio/CommandLine.h"

#include "base/OptionValue.h"

#include <map>
#include <stdexcept>
#include <string>

namespace qz::tools::audio {

const char* const kUsageText =
    "usage:\n"
    "  qz-audio list   <gameDir> <path> [--lang en|fr|de|it|es]\n"
    "  qz-audio decode <gameDir> <path> -o out.wav [--id N] [--lang L]\n"
    "  qz-audio play   <gameDir> <path> [--id N] [--lang L] [--seconds S]\n"
    "  qz-audio scan   <gameDir>   (decode every audio record and Wave section)\n"
    "  qz-audio render <gameDir> <x.drm> [--id DTP -o out.wav] [--seconds S] [--reverb v0,..,v12]\n"
    "                  (a SoundPlex DTP rendered offline; without --id: DTPs with Effect nodes;\n"
    "                   --reverb: the 13 SFX-reverb values qz-game logs)\n"
    "  qz-audio mus    <gameDir> <music name> [--dump] [-o out.wav --seconds S] [--set T:VAR=VALUE ...]\n"
    "                  (a music track's .mul stems mixed by its .mus script; --set sets music variable\n"
    "                   VAR (hex) to VALUE at T seconds; section changes print with their beat)\n"
    "<path> is a bigfile path: a .mul stream, an FSB4 bank (.sam) or a .drm (Wave sections;\n"
    "--id = section id). For FSB4 banks --id is the sample index.\n";

qz::audio::ReverbProperties parseReverbValues(const std::string& text) {
    qz::audio::ReverbProperties p;
    size_t cursor = 0;
    for (float& value : p.values) {
        if (cursor > text.size()) throw std::runtime_error("--reverb needs 13 values");
        const size_t comma = text.find(',', cursor);
        const size_t end = comma == std::string::npos ? text.size() : comma;
        value = std::stof(text.substr(cursor, end - cursor));
        cursor = end + 1;
    }
    return p;
}

AudioOptions parseAudioOptions(const std::vector<std::string>& args) {
    AudioOptions o;
    o.command = args.at(0);
    o.gameDir = args.at(1);
    for (size_t i = 2; i < args.size(); ++i) {
        const std::string& a = args[i];
        const auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw std::runtime_error("missing value for " + a);
            return args[++i];
        };
        if (a == "-o") {
            o.output = value();
        } else if (a == "--id") {
            o.id = uint32_t(std::stoul(value(), nullptr, 0));
            o.idGiven = true;
        } else if (a == "--lang") {
            o.language = value();
        } else if (a == "--seconds") {
            const std::string& text = value();
            o.seconds = std::stod(text);
            // A NaN, like a length not above 0, asks for the command's default.
            if (o.seconds > kMaxSeconds)
                throw qz::optionOutOfRange("--seconds", text, "at most " + std::to_string(int(kMaxSeconds)));
        } else if (a == "--set") {
            o.music.push_back(value());
        } else if (a == "--dump") {
            o.music.emplace_back("dump");
        } else if (a == "--reverb") {
            o.reverb = parseReverbValues(value());
        } else {
            o.positionals.push_back(a);
        }
    }
    return o;
}

uint32_t languageMask(const std::string& code) {
    static const std::map<std::string, uint32_t> kLanguages = {
        {"en", 1}, {"fr", 2}, {"de", 4}, {"it", 8}, {"es", 16}};
    const auto it = kLanguages.find(code);
    if (it == kLanguages.end()) throw std::runtime_error("unknown language " + code);
    return it->second;
}

} // namespace qz::tools::audio
