// Seeds of the front end's fuzz targets: general banks made by the test
// kit's font writer and UI art (the sample font, and broken font records)
// for the resource loader, and texts with markup, malformed bytes and line
// breaks for the text functions.
#include "Seeds.h"

#include "support/archive/Archive.h"
#include "support/ui/UiArt.h"
#include "support/ui/UiFont.h"

#include <array>
#include <string>

namespace qz::fuzzseeds {
namespace {

std::vector<uint8_t> withMode(uint8_t mode, std::vector<uint8_t> bytes) {
    bytes.insert(bytes.begin(), mode);
    return bytes;
}

/// The font record with small page textures and two small sprites: the
/// loader's whole path at a size the fuzzer runs quickly.
std::vector<uint8_t> sampleBank(const testkit::FontRecord& font) {
    testkit::DrmFile bank;
    bank.sections = {testkit::fontSection(font)};
    for (auto [id, w, h] : {std::array<uint32_t, 3>{font.page0Texture, 16, 8}, {font.page1Texture, 8, 8}, {5, 4, 4},
                            {105, 12, 2}})
        bank.sections.push_back(testkit::rgbaTextureSection(id, uint16_t(w), uint16_t(h),
                                                            testkit::solidRgba(w, h, testkit::sampleSpriteColour(id))));
    return testkit::writeDrm(bank);
}

} // namespace

void writeLoadUiResourcesSeeds(const std::filesystem::path& dir) {
    const testkit::FontRecord font = testkit::sampleFont();
    testkit::writeFile(dir / "font-and-pages", withMode(0, sampleBank(font)));
    testkit::writeFile(dir / "font-and-pages-with-pda", withMode(2, sampleBank(font)));
    testkit::FontRecord small = font;
    small.glyphs.resize(3);
    testkit::writeFile(dir / "three-glyphs", withMode(0, sampleBank(small)));
    testkit::FontRecord shifted = small;
    shifted.tableOffset = 40;
    testkit::writeFile(dir / "table-at-40", withMode(0, sampleBank(shifted)));
    testkit::FontRecord cut = small;
    cut.cutTail = 3;
    testkit::writeFile(dir / "cut-table", withMode(0, sampleBank(cut)));
    // Font record data alone, its table offset in the first byte (32).
    testkit::writeFile(dir / "record-only", withMode(1, testkit::writeFontRecord(small)));
    testkit::writeFile(dir / "record-only-with-pda", withMode(3, testkit::writeFontRecord(font)));
}

void writeUiTextSeeds(const std::filesystem::path& dir) {
    const std::string texts[] = {
        std::string("\x38\x60") + "Press \xE1\xA0\x81 to open the door.\\nThen \xE1\xA0\x83 to jump.",
        std::string("\x07\x30") + "abc def ghi  jkl \n\nmno ",
        std::string("\x10\x10") + "\x1B" "HIGHLIGHT\x1B plain \\ slash \xC2\xA0 nbsp \x01\x02",
        std::string("\x05\x05") + "\xE2\x82\x41 \xC3 \xF0\x9F\x98 \xF0\xE1\xA0\x81 \x80\xBF \xFF\xF8",
        std::string("\xFF\xFF") + std::string(300, 'W') + " " + std::string(40, 'i'),
    };
    int n = 0;
    for (const std::string& t : texts)
        testkit::writeFile(dir / ("text-" + std::to_string(n++)), std::vector<uint8_t>(t.begin(), t.end()));
}

} // namespace qz::fuzzseeds
