#pragma once

#include "audio/MusFile.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qz::vrx {
class BigfileSet;
}

namespace qz::app {

/// Where the music loader writes its diagnostic lines (each a whole line
/// with the "qz-game: " prefix and the line feed).
using MusicDiagnostics = std::function<void(const std::string& line)>;

/// The music loader: reads "pc-w\music\" + name + "\" + name + ".mul" and
/// the ".mus" beside it from the archives. Never throws: every failure is
/// reported as "qz-game: music <name>: <error>" and gives nothing; a piece
/// without ".mus" is reported as "qz-game: music <name>: no .mus" and plays
/// without a script.
std::optional<audio::LoadedMusic> loadMusic(const vrx::BigfileSet& archives, std::string_view name,
                                            const MusicDiagnostics& diagnostics);

} // namespace qz::app
