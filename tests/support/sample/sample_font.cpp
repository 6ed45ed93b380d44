// qz-sample-font DIR: writes the sample install's game font as the test kit
// makes it, for checks that compose text without the game's readers: page 0
// as "font-page0.ppm" (its R, G, B) and "font-page0-alpha.pgm" (its A), and
// "font.json" with the font record's metrics and the page-0 glyphs
// ({"<code>": [x, y, width]} in texels).
#include "support/sample/KitCommandLine.h"
#include "support/ui/UiArt.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace qz::testkit;

void writePnm(const std::filesystem::path& path, const char* magic, int channels, const std::vector<uint8_t>& rgba,
              int height, int first) {
    std::ofstream out(path, std::ios::binary);
    out << magic << "\n" << ui_sample::kPage0Width << " " << height << "\n255\n";
    for (size_t i = 0; i < rgba.size(); i += 4)
        for (int c = 0; c < channels; ++c) out.put(char(rgba[i + size_t(first + c)]));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

} // namespace

int main(int argc, char** argv) {
    constexpr KitUsage kUsage{
        "qz-sample-font", "DIR", 1, 1,
        "Writes the sample install's game font as the test kit makes it into DIR:\n"
        "font-page0.ppm (page 0's colour), font-page0-alpha.pgm (its alpha) and font.json\n"
        "(the font record's metrics and the page-0 glyphs).\n"};
    if (const std::optional<int> status = checkKitCommandLine(argc, argv, kUsage)) return *status;
    try {
        const std::filesystem::path dir = argv[1];
        std::filesystem::create_directories(dir);
        const SampleFontArt art = sampleFontArt();
        writePnm(dir / "font-page0.ppm", "P6", 3, art.page0, art.page0Height, 0);
        writePnm(dir / "font-page0-alpha.pgm", "P5", 1, art.page0, art.page0Height, 3);
        const FontRecord& font = art.record;
        std::ofstream json(dir / "font.json");
        json << "{\"cell_height\": " << font.cellHeight << ", \"extra_advance\": " << font.extraAdvance
             << ", \"scale_x\": " << font.scaleX << ", \"scale_y\": " << font.scaleY << ", \"glyphs\": {";
        bool first = true;
        for (const FontGlyphRecord& g : font.glyphs) {
            if (g.code >= 0x1800) continue; // the button glyphs live on page 1
            json << (first ? "" : ", ") << "\"" << g.code << "\": [" << g.x << ", " << g.y << ", " << int(g.width)
                 << "]";
            first = false;
        }
        json << "}}\n";
        if (!json) throw std::runtime_error("cannot write font.json");
        std::printf("qz-sample-font: wrote the sample font to %s\n", argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qz-sample-font: %s\n", e.what());
        return 1;
    }
    return 0;
}
