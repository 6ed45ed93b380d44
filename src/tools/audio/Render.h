#pragma once

#include "tools/audio/CommandLine.h"
#include "vrx/BigfileSet.h"

#include <ostream>

namespace qz::tools::audio {

/// The archive entry of a stream node's stream `name`.
std::string streamEntry(const std::string& name);

/// Command render: without `--id`, lists the section file's DTPs that hold
/// an Effect node and returns 0. With `--id` and `-o`, plays the DTP
/// offline through the game's mixer and sound player (the file's Wave
/// sections registered, the global sound categories, the streams of the
/// archive set, `--reverb` when given), 480 frames a block, and writes the
/// mix as a 48000 Hz stereo WAV file; returns 0. Returns 2 (usage) with
/// `--id` but no `-o`. Throws "no SoundPlex DTP with that id" and the
/// readers' errors.
int renderCommand(const vrx::BigfileSet& archives, const AudioOptions& options, std::ostream& out);

} // namespace qz::tools::audio
