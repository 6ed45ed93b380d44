#include "tools/audio/CommandLine.h"

#include "base/OptionValue.h"

#include <cmath>
#include <map>
#include <optional>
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

namespace {

/// What `--reverb` value `index` may be, in words: every value is a finite
/// number; the four levels go up to +2000 mB (the loudest the reverb has, it
/// takes a louder one as that) and the decay time up to 20 s (the longest of
/// the reverb model the values come from; the reverb sets no bound of its
/// own, and at a time long enough its tail never falls). The rest the
/// reverb clamps to what it can use.
std::optional<std::string> reverbLimit(size_t index, float value) {
    const bool level = index == 1 || index == 2 || index == 6 || index == 8;
    if (!std::isfinite(value)) return "value " + std::to_string(index) + ": a number";
    if (level && value > 2000.0f) return "value " + std::to_string(index) + ", a level: at most 2000 mB";
    if (index == 4 && value > 20.0f) return "value 4, the decay time: at most 20 s";
    return std::nullopt;
}

} // namespace

qz::audio::ReverbProperties parseReverbValues(const std::string& text) {
    qz::audio::ReverbProperties p;
    size_t cursor = 0;
    for (size_t i = 0; i < p.values.size(); ++i) {
        if (cursor > text.size()) throw std::runtime_error("--reverb needs 13 values");
        const size_t comma = text.find(',', cursor);
        const size_t end = comma == std::string::npos ? text.size() : comma;
        const std::string token = text.substr(cursor, end - cursor);
        p[i] = std::stof(token);
        if (const std::optional<std::string> limit = reverbLimit(i, p[i]))
            throw qz::optionOutOfRange("--reverb", token, *limit);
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
            // A length not above 0 asks for the command's default; one that
            // is no number (a NaN, an infinity) asks for nothing.
            if (!std::isfinite(o.seconds) || o.seconds > kMaxSeconds)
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
