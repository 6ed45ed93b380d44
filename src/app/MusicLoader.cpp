#include "app/MusicLoader.h"

#include "audio/Mul.h"
#include "vrx/BigfileSet.h"

#include <exception>
#include <stdexcept>

namespace qz::app {

std::optional<audio::LoadedMusic> loadMusic(const vrx::BigfileSet& archives, std::string_view name,
                                            const MusicDiagnostics& diagnostics) {
    const std::string piece(name);
    const std::string base = "pc-w\\music\\" + piece + "\\" + piece;
    try {
        const std::optional<std::vector<uint8_t>> mul = archives.read(base + ".mul");
        if (!mul) throw std::runtime_error(base + ".mul not in bigfile");
        audio::Mul stream = audio::Mul::parse(mul->data(), mul->size());
        audio::LoadedMusic music;
        music.pcm = std::make_shared<const audio::Pcm>(std::move(stream.pcm));
        const std::optional<std::vector<uint8_t>> mus = archives.read(base + ".mus");
        if (!mus) {
            diagnostics("qz-game: music " + piece + ": no .mus\n");
            return music;
        }
        music.mus = std::make_shared<const audio::MusFile>(audio::parseMus(mus->data(), mus->size()));
        return music;
    } catch (const std::exception& e) {
        diagnostics("qz-game: music " + piece + ": " + e.what() + "\n");
        return std::nullopt;
    }
}

} // namespace qz::app
