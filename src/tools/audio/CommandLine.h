#pragma once

#include "audio/Reverb.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qz::tools::audio {

/// The longest `--seconds` accepted: an hour, about 0.7 GB of 48 kHz stereo
/// samples in a render.
constexpr double kMaxSeconds = 3600;

/// The audio tool's command line after one left-to-right pass.
struct AudioOptions {
    std::string command;                 ///< the first argument
    std::filesystem::path gameDir;       ///< the second argument
    std::string language = "en";         ///< `--lang`
    std::string output;                  ///< `-o`; empty = no output
    uint32_t id = 0;                     ///< `--id` (base from its prefix, truncated to 32 bits)
    bool idGiven = false;
    double seconds = 0;                  ///< `--seconds`; 0 = not given
    std::vector<std::string> music;      ///< `--set` values and "dump" for `--dump`, in order
    std::optional<qz::audio::ReverbProperties> reverb; ///< `--reverb`
    std::vector<std::string> positionals; ///< every other argument from the third on
};

/// Reads `args` (the arguments after the program name; at least two).
/// Throws std::runtime_error "missing value for <option>" or "--reverb needs
/// 13 values", the standard conversions' errors ("stoul", "stod", "stof"),
/// std::out_of_range "--seconds: <value> is out of range (at most 3600)"
/// for a length above kMaxSeconds or one that is no number (NaN, infinity),
/// and the errors of parseReverbValues.
AudioOptions parseAudioOptions(const std::vector<std::string>& args);

/// The 13 comma-separated values of `--reverb`; text after the 13th is
/// ignored. Throws std::out_of_range "--reverb: <value> is out of range
/// (value <i>...)" for a value that is no number (NaN, infinity), a level
/// (values 1, 2, 6, 8) above +2000 mB or a decay time (value 4) above 20 s.
qz::audio::ReverbProperties parseReverbValues(const std::string& text);

/// The archive spec mask of a language code: en 1, fr 2, de 4, it 8, es 16.
/// Throws std::runtime_error "unknown language <code>".
uint32_t languageMask(const std::string& code);

/// The usage text, thirteen lines each ended by a line feed.
extern const char* const kUsageText;

} // namespace qz::tools::audio
