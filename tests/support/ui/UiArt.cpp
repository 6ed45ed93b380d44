#include "support/ui/UiArt.h"

#include "support/scene/Pcd9.h"
#include "support/archive/RawImage.h"
#include "support/sample/SampleInstall.h"
#include "support/ui/Typeface.h"

#include <algorithm>
#include <cmath>
#include <optional>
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

/// The button labels' typeface size and cells, texels.
constexpr uint32_t kButtonLabelSize = 12;
constexpr uint32_t kButtonLabelCell = 16;

/// A page of `width` x `height` texels of white ink, all of it transparent.
std::vector<uint8_t> inkPage(uint32_t width, uint32_t height) {
    std::vector<uint8_t> rgba(size_t(width) * height * 4, 255);
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 0;
    return rgba;
}

/// Writes a cell's coverage (`width` texels a row) into the page's alpha at (x0, y0).
void stamp(std::vector<uint8_t>& page, uint32_t stride, uint32_t x0, uint32_t y0, uint32_t width,
           const std::vector<uint8_t>& coverage) {
    for (size_t i = 0; i < coverage.size(); ++i)
        page[((y0 + i / width) * size_t(stride) + x0 + i % width) * 4 + 3] = coverage[i];
}

/// A button glyph's cell (kButtonWidth x kCellHeight coverage): a disc with
/// `label` cut out of it, or for the substitute an outlined box around it.
std::vector<uint8_t> buttonCell(const Typeface& face, const std::string& label, bool box) {
    constexpr int w = kButtonWidth, h = kCellHeight;
    std::vector<uint8_t> cell(size_t(w) * h, 0);
    // The shape's coverage from 4 x 4 samples a texel.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int inside = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) {
                    const float px = float(x) + (float(sx) + 0.5f) / 4.0f, py = float(y) + (float(sy) + 0.5f) / 4.0f;
                    const float dx = px - float(w) / 2.0f, dy = py - float(h) / 2.0f;
                    if (box) {
                        const bool outer = std::abs(dx) <= 10.0f && std::abs(dy) <= 12.0f;
                        const bool inner = std::abs(dx) <= 8.0f && std::abs(dy) <= 10.0f;
                        inside += outer && !inner;
                    } else {
                        inside += dx * dx + dy * dy <= 12.0f * 12.0f;
                    }
                }
            cell[size_t(y) * w + size_t(x)] = uint8_t(inside * 255 / 16);
        }
    // The label's glyphs side by side, centred: cut out of a disc, drawn in a box.
    std::vector<TypefaceGlyph> glyphs;
    int labelWidth = 0;
    for (char c : label)
        if (std::optional<TypefaceGlyph> g = face.glyph(uint8_t(c))) {
            labelWidth += int(g->width);
            glyphs.push_back(std::move(*g));
        }
    int x0 = (w - labelWidth) / 2;
    const int y0 = (h - int(face.cellHeight())) / 2;
    for (const TypefaceGlyph& g : glyphs) {
        for (size_t i = 0; i < g.coverage.size(); ++i) {
            const int x = x0 + int(i % g.width), y = y0 + int(i / g.width);
            if (x < 0 || x >= w || y < 0 || y >= h) continue;
            uint8_t& a = cell[size_t(y) * w + size_t(x)];
            a = box ? std::max(a, g.coverage[i]) : uint8_t(a * (255 - g.coverage[i]) / 255);
        }
        x0 += int(g.width);
    }
    return cell;
}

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

std::vector<uint32_t> sampleTextCodes() {
    std::vector<uint32_t> codes;
    for (uint32_t c = 32; c <= 126; ++c) codes.push_back(c);
    for (uint32_t c = 161; c <= 255; ++c) codes.push_back(c);
    return codes;
}

std::vector<uint32_t> sampleButtonCodes() {
    std::vector<uint32_t> codes;
    for (uint32_t c = 0x1800; c <= 0x1817; ++c) codes.push_back(c);
    for (uint32_t c = 0x1826; c <= 0x182C; ++c) codes.push_back(c);
    codes.push_back(0x18AF);
    return codes;
}

SampleFontArt sampleFontArt() {
    SampleFontArt art;
    FontRecord& font = art.record;
    font.page0Texture = kFontPage0;
    font.page1Texture = kFontPage1;
    font.cellHeight = kCellHeight;
    font.extraAdvance = kExtraAdvance;
    font.scaleX = kScale;
    font.scaleY = kScale;

    const Typeface face(sampleTypefacePath(), kPixelSize, uint32_t(kCellHeight));
    std::vector<TypefaceGlyph> glyphs;
    uint32_t x = 0, y = 0;
    for (uint32_t code : sampleTextCodes()) {
        std::optional<TypefaceGlyph> g = face.glyph(code);
        if (!g) continue;
        if (x + g->width > kPage0Width) x = 0, y += uint32_t(kCellHeight) + kCellGap;
        font.glyphs.push_back({code, uint8_t(g->width), uint16_t(x), uint16_t(y)});
        x += g->width + kCellGap;
        glyphs.push_back(std::move(*g));
    }
    art.page0Height = uint16_t(y + uint32_t(kCellHeight));
    art.page0 = inkPage(kPage0Width, art.page0Height);
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const FontGlyphRecord& r = font.glyphs[i];
        stamp(art.page0, kPage0Width, r.x, r.y, glyphs[i].width, glyphs[i].coverage);
    }

    art.page1 = inkPage(kPage1Width, kPage1Height);
    const Typeface small(sampleTypefacePath(), kButtonLabelSize, kButtonLabelCell);
    const std::vector<uint32_t> buttons = sampleButtonCodes();
    for (size_t i = 0; i < buttons.size(); ++i) {
        const uint16_t bx = uint16_t(i % 8 * (kButtonWidth + kCellGap)), by = uint16_t(i / 8 * (kCellHeight + kCellGap));
        font.glyphs.push_back({buttons[i], kButtonWidth, bx, by});
        const bool substitute = buttons[i] == 0x18AF;
        stamp(art.page1, kPage1Width, bx, by, kButtonWidth,
              buttonCell(small, substitute ? "?" : std::to_string(i + 1), substitute));
    }
    return art;
}

FontRecord sampleFont() { return sampleFontArt().record; }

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
    const SampleFontArt font = sampleFontArt();
    generalBank.sections.push_back(fontSection(font.record));
    generalBank.sections.push_back(rgbaTextureSection(kFontPage0, kPage0Width, font.page0Height, font.page0));
    generalBank.sections.push_back(rgbaTextureSection(kFontPage1, kPage1Width, kPage1Height, font.page1));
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
