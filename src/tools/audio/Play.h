#pragma once

#include "tools/audio/CommandLine.h"
#include "vrx/BigfileSet.h"

#include <ostream>

namespace qz::tools::audio {

/// Command decode: the chosen sound written to `options.output` as a WAV
/// file, then its information line and "wrote <path>". Throws "nothing to
/// decode (missing --id?)" for no sound.
void decodeCommand(const vrx::BigfileSet& archives, const AudioOptions& options, std::ostream& out);

/// Command play: the chosen sound played on the default audio device (a
/// plain voice for one or two channels, a music voice for more) until it
/// ends or `--seconds` have passed. Throws "nothing to play (missing --id?)"
/// and "SDL audio: ..." when no device opens.
void playCommand(const vrx::BigfileSet& archives, const AudioOptions& options, std::ostream& out);

} // namespace qz::tools::audio
