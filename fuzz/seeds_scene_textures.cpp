// Seeds of the texture section fuzz target: a texture of every stored
// format, a mip chain, a cube, and near-valid headers.
#include "Seeds.h"

#include "support/archive/Archive.h"
#include "support/scene/Pcd9.h"

namespace qz::fuzzseeds {
namespace {

testkit::Pcd9Texture filled(uint32_t format, uint16_t width, uint16_t height, unsigned levels, bool cube = false) {
    testkit::Pcd9Texture t;
    t.format = format;
    t.width = width;
    t.height = height;
    t.levelCount = levels;
    t.cube = cube;
    t.pixels = testkit::pcd9PatternPixels(t);
    return t;
}

} // namespace

void writePcd9Seeds(const std::filesystem::path& dir) {
    namespace pcd9 = testkit::pcd9;
    using testkit::writeFile;
    using testkit::writePcd9;
    writeFile(dir / "a8r8g8b8", writePcd9(filled(pcd9::kA8R8G8B8, 4, 2, 3)));
    writeFile(dir / "dxt1-mips", writePcd9(filled(pcd9::kDxt1, 7, 3, 3)));
    writeFile(dir / "dxt3", writePcd9(filled(pcd9::kDxt3, 8, 8, 1)));
    writeFile(dir / "dxt5-5x5", writePcd9(filled(pcd9::kDxt5, 5, 5, 2)));
    writeFile(dir / "cube", writePcd9(filled(pcd9::kDxt1, 4, 4, 2, true)));

    testkit::Pcd9Texture t = filled(pcd9::kDxt5, 4, 4, 1);
    t.palette = 1;
    writeFile(dir / "palettised", writePcd9(t));
    t = filled(pcd9::kDxt1, 8, 4, 2);
    t.dataSize = uint32_t(t.pixels.size() - 8);
    t.trailer.assign(8, 0);
    writeFile(dir / "chain-mismatch", writePcd9(t));
    t = filled(pcd9::kA8R8G8B8, 2, 2, 1);
    t.dataSize = 0xFFFFFFFF;
    writeFile(dir / "data-past-end", writePcd9(t));
    // Direct decoding reads format, width and height from the first bytes.
    writeFile(dir / "raw-dxt1", {2, 5, 0, 3, 0, 0xFF, 0xFF, 0, 0, 0xE4, 0xE4, 0xE4, 0xE4,
                                 0x1F, 0, 0xE0, 0xFF, 0x1B, 0x1B, 0x1B, 0x1B});
}

} // namespace qz::fuzzseeds
