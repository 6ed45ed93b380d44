#include "tools/movie/Inventory.h"

#include "cine/movie/MovieDecoder.h"
#include "tools/format/PrintfText.h"

#include <vector>

namespace qz::tools::movie {
namespace {

void describe(const std::filesystem::path& path, std::ostream& out) {
    const app::MovieDecoder decoder(path, -1);
    out << printfText("%s: %s, %s %dx%d @ %.5f fps, %.3f s, %zu audio track(s)\n",
                             path.filename().string().c_str(), decoder.container().c_str(), decoder.codec().c_str(),
                             decoder.width(), decoder.height(), decoder.fps(), decoder.duration(),
                             decoder.tracks().size());
    for (const app::MovieDecoder::AudioTrack& t : decoder.tracks())
        out << printfText("  stream %d: track id %d, %s %d Hz %d ch\n", t.streamIndex, t.streamId,
                                 t.codec.c_str(), t.sampleRate, t.channels);
}

} // namespace

void printInventory(const std::filesystem::path& path, std::ostream& out) {
    if (!std::filesystem::is_directory(path)) {
        describe(path, out);
        return;
    }
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(path))
        if (entry.path().extension() == ".bik") describe(entry.path(), out);
}

} // namespace qz::tools::movie
