#pragma once

#include "vrx/BigfileSet.h"

#include <ostream>
#include <string>
#include <vector>

namespace qz::tools::audio {

/// Command mus: prints the summary of music `name`'s script, handles the
/// settings in order ("dump" dumps the first sequence's events; "T:VAR=VALUE"
/// sets music variable VAR (hex) to VALUE at T seconds), and with `output`
/// renders the piece's stream under its script through the game's sequencer
/// and mixer, 480 frames a block, to a 48000 Hz stereo WAV file (30 s unless
/// `seconds` is above 0), logging variable and section changes. Throws "not
/// in bigfile: ...", "--set wants T:VAR=VALUE", the conversions' and the
/// readers' errors.
void renderMusic(const vrx::BigfileSet& archives, const std::string& name, const std::vector<std::string>& settings,
                 const std::string& output, double seconds, std::ostream& out);

} // namespace qz::tools::audio
