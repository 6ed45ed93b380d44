#include "support/ui/UiArt.h"

#include "support/scene/Pcd9.h"
#include "support/archive/RawImage.h"
#include "support/sample/SampleInstall.h"

#include <string_view>

namespace qz::testkit {
namespace {

using namespace ui_sample;

/// Sprite id, width, height of the sample's HUD and loading-screen art.
struct SpriteSize {
    uint32_t id;
    uint16_t width;
    uint16_t height;
};

constexpr SpriteSize kHudSprites[] = {
    {5, 64, 64},   {65, 32, 32},  {69, 32, 32},  {70, 24, 24},  {71, 32, 32}, {72, 32, 32},  {74, 16, 16},
    {75, 24, 24},  {76, 32, 80},  {77, 16, 48},  {78, 24, 90},  {81, 8, 12},  {82, 8, 12},   {83, 4, 10},
    {84, 4, 10},   {85, 4, 10},   {86, 8, 12},   {87, 8, 12},   {88, 8, 12},  {89, 24, 6},   {90, 24, 6},
    {91, 96, 96},  {92, 32, 32},  {93, 32, 32},  {94, 32, 32},  {95, 32, 32}, {96, 48, 24},  {97, 48, 24},
    {98, 48, 24},  {99, 48, 24},  {100, 48, 24}, {101, 48, 24}, {102, 48, 24}, {105, 256, 4},
};

constexpr std::string_view kPictures[] = {"loading_bg_mansion", "loading_bg_medsea", "loading_bg_thailand",
                                          "loading_bg_dungeon", "loading_bg_mexico", "loading_bg_snow",
                                          "loading_bg_ship",    "loading_bg_arcticsea"};

constexpr std::string_view kTitles[] = {"THE MANSION", "MEDITERRANEAN SEA", "THAILAND", "THE DUNGEON",
                                        "MEXICO",      "THE SNOW",          "THE SHIP", "ARCTIC SEA"};

/// One pixel of a glyph shape: the cell's outline and a diagonal hatch.
bool glyphInk(uint32_t code, uint32_t width, uint32_t k, uint32_t j) {
    if (code == ' ') return false;
    const bool outline = k == 0 || k + 1 == width || j == 1 || j == 10;
    return j >= 1 && j <= 10 && (outline || (k + j + code) % 3 == 0);
}

void putPixel(std::vector<uint8_t>& rgba, uint32_t stride, uint32_t x, uint32_t y, std::array<uint8_t, 4> c) {
    uint8_t* p = &rgba[(size_t(y) * stride + x) * 4];
    p[0] = c[0], p[1] = c[1], p[2] = c[2], p[3] = c[3];
}

constexpr std::array<uint8_t, 4> kInk = {255, 255, 255, 255};

/// A loading picture: a gradient tinted by its index, stored blue, green,
/// red and an ignored byte.
std::vector<uint8_t> pictureStored(unsigned index) {
    std::vector<uint8_t> stored;
    for (uint32_t y = 0; y < kPictureHeight; ++y)
        for (uint32_t x = 0; x < kPictureWidth; ++x) {
            stored.push_back(uint8_t(index * 30 + y * 4));   // blue
            stored.push_back(uint8_t(x * 8));                // green
            stored.push_back(uint8_t(255 - index * 30));     // red
            stored.push_back(0);
        }
    return stored;
}

/// A PDA backdrop: a dark blue-grey plate lighter towards the bottom with a
/// frame band, stored blue, green, red and an ignored byte.
std::vector<uint8_t> pdaBackdropStored(uint32_t width) {
    std::vector<uint8_t> stored;
    stored.reserve(size_t(width) * kPdaBackdropHeight * 4);
    for (uint32_t y = 0; y < kPdaBackdropHeight; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const bool band = x < 24 || x + 24 >= width || y < 24 || y + 24 >= kPdaBackdropHeight;
            stored.push_back(uint8_t(band ? 90 : 40 + y / 24));  // blue
            stored.push_back(uint8_t(band ? 70 : 30 + y / 32));  // green
            stored.push_back(uint8_t(band ? 60 : 24 + x / 64));  // red
            stored.push_back(0);
        }
    return stored;
}

} // namespace

DrmSection rgbaTextureSection(uint32_t id, uint16_t width, uint16_t height, const std::vector<uint8_t>& rgba) {
    Pcd9Texture texture;
    texture.format = pcd9::kA8R8G8B8;
    texture.width = width;
    texture.height = height;
    texture.pixels.resize(rgba.size());
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
        texture.pixels[i] = rgba[i + 2]; // stored B, G, R, A
        texture.pixels[i + 1] = rgba[i + 1];
        texture.pixels[i + 2] = rgba[i];
        texture.pixels[i + 3] = rgba[i + 3];
    }
    return textureSection(id, writePcd9(texture));
}

std::vector<uint8_t> solidRgba(uint32_t width, uint32_t height, std::array<uint8_t, 4> colour) {
    std::vector<uint8_t> rgba;
    rgba.reserve(size_t(width) * height * 4);
    for (uint32_t i = 0; i < width * height; ++i) rgba.insert(rgba.end(), colour.begin(), colour.end());
    return rgba;
}

uint8_t sampleGlyphWidth(uint32_t code) { return code == ' ' ? 4 : uint8_t(3 + code % 5); }

std::vector<uint32_t> sampleButtonCodes() {
    std::vector<uint32_t> codes;
    for (uint32_t c = 0x1800; c <= 0x1817; ++c) codes.push_back(c);
    for (uint32_t c = 0x1826; c <= 0x182C; ++c) codes.push_back(c);
    codes.push_back(0x18AF);
    return codes;
}

FontRecord sampleFont() {
    FontRecord font;
    font.page0Texture = kFontPage0;
    font.page1Texture = kFontPage1;
    font.cellHeight = kCellHeight;
    font.extraAdvance = kExtraAdvance;
    font.scaleX = kScale;
    font.scaleY = kScale;
    for (uint32_t c = 32; c <= 126; ++c)
        font.glyphs.push_back({c, sampleGlyphWidth(c), uint16_t(c % 16 * 8), uint16_t((c / 16 - 2) * kCellHeight)});
    const std::vector<uint32_t> buttons = sampleButtonCodes();
    for (size_t i = 0; i < buttons.size(); ++i)
        font.glyphs.push_back({buttons[i], kButtonWidth, uint16_t(i % 8 * 12), uint16_t(i / 8 * kCellHeight)});
    return font;
}

std::vector<uint8_t> sampleFontPage0Pixels() {
    std::vector<uint8_t> rgba(size_t(kPage0Width) * kPage0Height * 4, 0);
    for (uint32_t c = 32; c <= 126; ++c) {
        const uint32_t x0 = c % 16 * 8, y0 = (c / 16 - 2) * kCellHeight, width = sampleGlyphWidth(c);
        for (uint32_t j = 0; j < uint32_t(kCellHeight); ++j)
            for (uint32_t k = 0; k < width; ++k)
                if (glyphInk(c, width, k, j)) putPixel(rgba, kPage0Width, x0 + k, y0 + j, kInk);
    }
    return rgba;
}

DrmSection sampleFontPage0() {
    return rgbaTextureSection(kFontPage0, kPage0Width, kPage0Height, sampleFontPage0Pixels());
}

DrmSection sampleFontPage1() {
    std::vector<uint8_t> rgba(size_t(kPage1Width) * kPage1Height * 4, 0);
    const size_t count = sampleButtonCodes().size();
    for (size_t i = 0; i < count; ++i) {
        const uint32_t x0 = uint32_t(i % 8 * 12), y0 = uint32_t(i / 8) * kCellHeight;
        // A filled disc with the button's number cut out as a notch.
        for (uint32_t j = 0; j < uint32_t(kCellHeight); ++j)
            for (uint32_t k = 0; k < kButtonWidth; ++k) {
                const int dx = int(k) * 2 - 9, dy = int(j) * 2 - 11;
                if (dx * dx + dy * dy <= 90 && !(j == 5 && k == i % kButtonWidth))
                    putPixel(rgba, kPage1Width, x0 + k, y0 + j, kInk);
            }
    }
    return rgbaTextureSection(kFontPage1, kPage1Width, kPage1Height, rgba);
}

std::array<uint8_t, 4> sampleSpriteColour(uint32_t id) {
    return {uint8_t(id * 37), uint8_t(255 - id * 11), uint8_t(id * 73 + 40), 255};
}

std::vector<DrmSection> sampleHudSprites() {
    std::vector<DrmSection> sections;
    for (const SpriteSize& s : kHudSprites)
        sections.push_back(rgbaTextureSection(s.id, s.width, s.height,
                                              solidRgba(s.width, s.height, sampleSpriteColour(s.id))));
    return sections;
}

void addUiArt(DrmFile& generalBank) {
    generalBank.sections.push_back(fontSection(sampleFont()));
    generalBank.sections.push_back(sampleFontPage0());
    generalBank.sections.push_back(sampleFontPage1());
    for (DrmSection& sprite : sampleHudSprites()) generalBank.sections.push_back(std::move(sprite));
}

void addUiFiles(SampleInstall& install) {
    DrmFile pda;
    // 680..690, 693 and 694: the pages' pictures; 698 and 699: the detail
    // headers' marks; 702..705: the categories' pictures; 706: health packs.
    for (uint32_t id = 679; id <= 707; ++id) {
        if (id == 691 || id == 692 || (id >= 695 && id <= 697) || id == 700 || id == 701) continue;
        pda.sections.push_back(rgbaTextureSection(id, 16, 8, solidRgba(16, 8, sampleSpriteColour(id))));
    }
    install.bigfile.push_back({"pc-w\\g_pda.drm", writeDrm(pda)});
    for (const uint32_t width : {960u, 1280u})
        install.bigfile.push_back({"pc-w\\image\\pda_bg_" + std::to_string(width) + ".raw",
                                   writeRawImage({width, kPdaBackdropHeight, pdaBackdropStored(width)})});

    DrmFile binoculars;
    binoculars.sections.push_back(rgbaTextureSection(648, 8, 8, solidRgba(8, 8, sampleSpriteColour(648))));
    binoculars.sections.push_back(rgbaTextureSection(649, 64, 36, solidRgba(64, 36, {0, 0, 0, 200})));
    install.bigfile.push_back({"pc-w\\g_binoculars.drm", writeDrm(binoculars)});

    for (unsigned i = 0; i < std::size(kPictures); ++i)
        install.bigfile.push_back({"pc-w\\image\\" + std::string(kPictures[i]) + ".raw",
                                   writeRawImage({kPictureWidth, kPictureHeight, pictureStored(i)})});
}

void addUiText(std::vector<std::optional<std::string>>& strings) {
    if (strings.size() < 67) strings.resize(67);
    for (unsigned i = 0; i < std::size(kTitles); ++i) {
        strings[51 + i] = std::string(kTitles[i]);
        strings[59 + i] = "Chapter " + std::to_string(i + 1) + " of the journey. Vessra follows the trail deeper "
                          "into the dark, where every door hides a puzzle and every corridor a threat. Press "
                          "\xE1\xA0\x81 to interact with what you find.\\nHold on to your torch.";
    }
}

} // namespace qz::testkit
