// qz-sample-font DIR: writes the sample install's game font as the test kit
// makes it, for checks that compose text without the game's readers: page 0
// as "font-page0.ppm" (its R, G, B) and "font-page0-alpha.pgm" (its A), and
// "font.json" with the font record's metrics and the page-0 glyphs
// ({"<code>": [x, y, width]} in texels).
#include "support/archive/Archive.h"
#include "support/sample/KitCommandLine.h"
#include "support/ui/UiArt.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace qz::testkit;

/// A binary PNM of `channels` channels taken from the RGBA page from channel `first` on.
std::vector<uint8_t> pnm(const char* magic, int channels, const std::vector<uint8_t>& rgba, int height, int first) {
    const std::string header =
        std::string(magic) + "\n" + std::to_string(ui_sample::kPage0Width) + " " + std::to_string(height) + "\n255\n";
    std::vector<uint8_t> bytes(header.begin(), header.end());
    for (size_t i = 0; i < rgba.size(); i += 4)
        for (int c = 0; c < channels; ++c) bytes.push_back(rgba[i + size_t(first + c)]);
    return bytes;
}

/// font.json: the font record's metrics and the page-0 glyphs.
std::vector<uint8_t> fontJson(const FontRecord& font) {
    std::ostringstream json;
    json << "{\"cell_height\": " << font.cellHeight << ", \"extra_advance\": " << font.extraAdvance
         << ", \"scale_x\": " << font.scaleX << ", \"scale_y\": " << font.scaleY << ", \"glyphs\": {";
    bool first = true;
    for (const FontGlyphRecord& g : font.glyphs) {
        if (g.code >= 0x1800) continue; // the button glyphs live on page 1
        json << (first ? "" : ", ") << "\"" << g.code << "\": [" << g.x << ", " << g.y << ", " << int(g.width) << "]";
        first = false;
    }
    json << "}}\n";
    const std::string text = json.str();
    return {text.begin(), text.end()};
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
        const SampleFontArt art = sampleFontArt();
        // A failed write (a full disk) leaves none of the files it made.
        writeAllOrNone(dir, [&] {
            writeFile(dir / "font-page0.ppm", pnm("P6", 3, art.page0, art.page0Height, 0));
            writeFile(dir / "font-page0-alpha.pgm", pnm("P5", 1, art.page0, art.page0Height, 3));
            writeFile(dir / "font.json", fontJson(art.record));
        });
        std::printf("qz-sample-font: wrote the sample font to %s\n", argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qz-sample-font: %s\n", e.what());
        return 1;
    }
    return finishKitOutput(0, kUsage.program);
}
