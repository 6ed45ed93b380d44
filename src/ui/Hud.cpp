#include "ui/Hud.h"

#include "ui/TextMarkup.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <tuple>

namespace qz::app {
namespace {

constexpr uint32_t kWhiteRgb = 0x00FFFFFF;
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFF;
constexpr uint32_t kShadow = 0xC0000000;
constexpr float kIconScale = 2.0f / 3.0f;

/// The HUD art of one weapon: sprite ids and where the round icons go.
struct WeaponArt {
    unsigned icon;
    unsigned loaded;  ///< round still in the clip
    unsigned spent;   ///< round fired
    unsigned next;    ///< the round that fires next
    float firstX;     ///< canvas offset of the first round icon
    float spacing;    ///< canvas units between round icons
    float row1Y;
    float row2Y;
};

constexpr std::array<WeaponArt, 7> kWeapons = {{
    {96, 83, 84, 85, 63.6f, 6.0f, 36.0f, 43.1f},   // pistols
    {98, 83, 84, 85, 63.6f, 6.0f, 36.0f, 43.1f},   // uzi
    {99, 86, 87, 88, 66.8f, 11.7f, 36.6f, 36.6f},  // shotgun
    {102, 89, 90, 89, 63.6f, 30.0f, 37.0f, 37.0f}, // speargun
    {97, 0, 0, 0, 0.0f, 0.0f, 0.0f, 0.0f},         // vuzovozivu
    {100, 83, 84, 85, 63.6f, 6.0f, 36.0f, 43.1f},  // rifle
    {101, 89, 90, 89, 63.6f, 30.0f, 37.0f, 37.0f}, // tranquilizer
}};

/// Reticle sprite by reticle kind 0..7 (0 for the kinds without one).
constexpr std::array<unsigned, 8> kReticles = {0, 69, 65, 72, 69, 0, 0, 0};

/// round-half-up(min(f, 1) x full), as f x full + 0.5 truncated; 0 for f <= 0.
uint32_t roundedShare(double f, double full) {
    if (!(f > 0.0)) return 0;
    return uint32_t(std::min(f, 1.0) * full + 0.5);
}

/// The alpha byte A(f) of a fraction, shifted into the alpha bits.
uint32_t alphaBits(double f) { return roundedShare(f, 255.0) << 24; }

/// Colour of the health icon (sprite 75) without its alpha: blue fading to
/// green above 1500, green above 1000, green fading to red above 500, red.
uint32_t healthRgb(float health) {
    if (health > 1500.0f) {
        const double green = std::max(0.0, (2000.0 - double(health)) / 500.0);
        return 0x00FF0000u | roundedShare(green, 255.0) << 8;
    }
    if (health > 1000.0f) return 0x0000FF00u;
    if (health > 500.0f) return 0x0000FF00u | roundedShare((1000.0 - double(health)) / 500.0, 255.0);
    return 0x000000FFu;
}

void drawVitals(const Hud& hud, OverlayBatch& batch, float ox, float oy) {
    const float s = batch.canvasScale();
    const uint32_t a = alphaBits(hud.vitalsAlpha);
    const uint32_t white = a | kWhiteRgb;
    batch.spriteAt(78, white, false, ox, oy, -5.3f, -3.1f, kIconScale);
    const float meter = hud.air >= 1.0f && !hud.airMeter ? hud.adrenaline : hud.air;
    const float meterHeight = std::clamp(meter, 0.0f, 1.0f) * 44.0f;
    batch.fillRect(a | 0x00FF00, ox + 14.9f * s, oy + (60.0f - meterHeight) * s, 7.4f * s, meterHeight * s);
    batch.spriteAt(77, white, false, ox, oy, 9.3f, 16.4f, kIconScale);
    const float bar = std::clamp(hud.health / std::max(hud.maxHealth, 1.0f), 0.0f, 1.0f) * 51.333336f;
    batch.fillRect(a | 0x00FFFF, ox + 35.1f * s, oy + (65.3f - bar) * s, 21.333334f * s, bar * s);
    batch.spriteAt(76, white, false, ox, oy, 35.1f, -2.7f, kIconScale);
    batch.spriteAt(75, a | healthRgb(hud.health), false, ox, oy, 9.8f, -2.7f, kIconScale);
}

/// One row of round icons: `loaded` rounds left of a `count`-round clip;
/// the round at `nextAt` (or none for -1) shows as the next to fire.
void drawRoundRow(OverlayBatch& batch, const WeaponArt& art, uint32_t colour, float ox, float oy, int32_t count,
                  float spacing, float rowY, int32_t loaded, int64_t nextAt) {
    const SpriteRect* next = batch.findSprite(art.next);
    const SpriteRect* full = batch.findSprite(art.loaded);
    const SpriteRect* spent = batch.findSprite(art.spent);
    for (int32_t i = 0; i < count; ++i) {
        const SpriteRect* sprite = i == nextAt ? next : i < loaded ? full : spent;
        if (sprite) batch.placeSprite(*sprite, colour, false, ox, oy, art.firstX + float(i) * spacing, rowY, kIconScale);
    }
}

void drawWeapon(const Hud& hud, OverlayBatch& batch, float ox, float oy) {
    const WeaponArt& art = kWeapons[size_t(hud.weapon)];
    const uint32_t colour = alphaBits(hud.weaponAlpha) | kWhiteRgb;
    batch.spriteAt(art.icon, colour, false, ox, oy, 59.1f, -4.9f, 0.65f);

    const int32_t count = hud.clipSize;
    float spacing = art.spacing;
    if (count > 12 && spacing < 10.0f) spacing = 12.0f * spacing / float(count); // long clips take 12 rounds' width
    if (hud.dualWield == 1) {
        const int32_t nextRow = 1 - (hud.shotParity & 1);
        drawRoundRow(batch, art, colour, ox, oy, count, spacing, art.row1Y, hud.rounds,
                     nextRow == 0 ? int64_t(hud.rounds) - 1 : -1);
        drawRoundRow(batch, art, colour, ox, oy, count, spacing, art.row2Y, hud.rounds2,
                     nextRow == 1 ? int64_t(hud.rounds2) - 1 : -1);
    } else {
        drawRoundRow(batch, art, colour, ox, oy, count, spacing, art.row1Y, hud.rounds, int64_t(hud.rounds) - 1);
    }

    const SpriteRect* grenade = batch.findSprite(81);
    const SpriteRect* noGrenade = batch.findSprite(82);
    for (int32_t i = 0; i < hud.grenadeCapacity; ++i)
        if (const SpriteRect* sprite = i < hud.grenades ? grenade : noGrenade)
            batch.placeSprite(*sprite, colour, false, ox, oy, 63.6f + 9.0f * float(i), 52.0f, kIconScale);
}

void drawSelector(const Hud& hud, OverlayBatch& batch) {
    const float s = batch.canvasScale();
    const float px = 0.05f * float(batch.width);
    const float py = 0.95f * float(batch.height);
    const uint32_t g = alphaBits(hud.selectorAlpha);
    const auto slotColour = [&](int32_t slot) { return g | (hud.selector == slot ? kWhiteRgb : 0x4D4D4Du); };
    batch.spriteAt(91, roundedShare(hud.selectorAlpha, 128.0) << 24 | kWhiteRgb, true, px, py, 104.0f, -73.0f,
                   kIconScale);
    batch.spriteAt(92, slotColour(0), true, px, py, 104.0f, -106.5f, kIconScale);
    batch.spriteAt(93, slotColour(1), true, px, py, 71.1f, -72.0f, kIconScale);
    batch.spriteAt(94, slotColour(2), true, px, py, 136.4f, -73.8f, kIconScale);
    batch.spriteAt(95, slotColour(3), true, px, py, 103.6f, -38.2f, kIconScale);
    batch.drawTextAtPixel(std::to_string(hud.healthPacks), g | kWhiteRgb, px + 114.3f * s, py - 104.5f * s, 0.55f);
}

void drawReticle(const Hud& hud, OverlayBatch& batch) {
    const float s = batch.canvasScale();
    const unsigned sprite = hud.headShot ? 71 : hud.reticle < kReticles.size() ? kReticles[hud.reticle] : 0;
    const uint32_t colour = hud.reticle == 1 ? 0xC0FFFFFF : kOpaqueWhite;
    const float scale = hud.reticle == 4 && !hud.headShot ? 0.175f : 0.35f;
    batch.spriteAt(sprite, colour, true, hud.reticleX, hud.reticleY, 0.0f, 0.0f, scale);
    if (hud.headShot)
        batch.spriteAt(74, kOpaqueWhite, true, hud.reticleX + hud.headShotDx * 11.2f * s,
                       hud.reticleY - hud.headShotDy * 11.2f * s, 0.0f, 0.0f, 0.105f);
}

void drawPrompt(const Hud& hud, OverlayBatch& batch) {
    const float s = batch.canvasScale();
    batch.spriteAt(70, 0xE0FFFFFF, true, hud.promptX, hud.promptY, 0.0f, 0.0f, 0.21f);
    if (hud.promptLabel.empty()) return;
    const float labelY = hud.promptY - 24.72f * s;
    batch.drawTextAtPixel(hud.promptLabel, kShadow, hud.promptX + s, labelY + s, 0.6f);
    batch.drawTextAtPixel(hud.promptLabel, kOpaqueWhite, hud.promptX, labelY, 0.6f);
}

/// A notice's fade: full until its last half second.
double noticeFade(double time) { return std::min(2.0 * time, 1.0); }

void drawTitleCard(const Hud& hud, OverlayBatch& batch) {
    const float s = batch.canvasScale();
    const float w = float(batch.width);
    const double t = noticeFade(hud.titleTime);
    const uint32_t white = alphaBits(t) | kWhiteRgb;
    batch.fillRect(roundedShare(t, 176.0) << 24, 0.0f, 200.0f * s, w, 80.0f * s);
    batch.drawTextAtPixel(hud.titleText, white, w / 2.0f, 208.0f * s, 1.2f);
    if (!hud.subtitleText.empty()) batch.drawTextAtPixel(hud.subtitleText, white, w / 2.0f, 250.0f * s, 0.45f);
}

void drawPickup(const Hud& hud, OverlayBatch& batch) {
    const float s = batch.canvasScale();
    const float w = float(batch.width);
    const double t = noticeFade(hud.pickupTime);
    const float textWidth = batch.measureText(hud.pickupText, 0.55f) * s;
    const float boxWidth = textWidth + 24.0f * s;
    batch.fillRect(roundedShare(t, 176.0) << 24, w / 2.0f - boxWidth / 2.0f, 398.0f * s, boxWidth, 22.0f * s);
    batch.drawTextAtPixel(hud.pickupText, alphaBits(t) | kWhiteRgb, w / 2.0f, 401.0f * s, 0.55f);
}

void drawPopup(const Hud& hud, OverlayBatch& batch) {
    const float s = batch.canvasScale();
    const float w = float(batch.width);
    const double t = noticeFade(hud.popupTime);
    const std::vector<std::string> lines = wrapByChars(hud.popupText, 56);
    std::vector<float> widths;
    widths.reserve(lines.size());
    float widest = 0.0f;
    for (const std::string& line : lines) {
        widths.push_back(batch.measureText(line, 0.55f));
        widest = std::max(widest, widths.back());
    }
    const float m = widest * s;
    batch.fillRect(roundedShare(t, 176.0) << 24, w / 2.0f - m / 2.0f - 12.0f * s, 56.0f * s, m + 24.0f * s,
                   (18.0f * float(lines.size()) + 8.0f) * s);
    const uint32_t white = alphaBits(t) | kWhiteRgb;
    for (size_t i = 0; i < lines.size(); ++i)
        batch.drawText(lines[i], white, kCanvasWidth / 2.0f - widths[i] / 2.0f, 60.0f + 18.0f * float(i), 0.55f);
}

/// The fields drawHud reads, as a tuple of references.
auto drawnFields(auto& h) {
    return std::tie(h.reticle, h.reticleX, h.reticleY, h.headShot, h.headShotDx, h.headShotDy, h.marker, h.markerX,
                    h.markerY, h.promptX, h.promptY, h.prompt, h.promptLabel, h.health, h.maxHealth, h.adrenaline,
                    h.air, h.airMeter, h.weapon, h.dualWield, h.rounds, h.rounds2, h.clipSize, h.shotParity,
                    h.healthPacks, h.grenades, h.grenadeCapacity, h.selector, h.vitalsAlpha, h.weaponAlpha,
                    h.selectorAlpha, h.pickupText, h.titleText, h.subtitleText, h.popupText, h.pickupTime,
                    h.titleTime, h.popupTime);
}

/// Whether drawHud draws a text that button labels can stand in (the
/// selector's health-pack count is digits only).
bool drawsLabelledText(const Hud& hud) {
    return (hud.prompt && !hud.promptLabel.empty()) || hud.titleTime > 0.0 || hud.pickupTime > 0.0 ||
           hud.popupTime > 0.0;
}

} // namespace

bool KeptHud::unchanged(const Hud& hud, const OverlayBatch& batch) const {
    if (!made_ || batch.width != width_ || batch.height != height_ || batch.resources != resources_ ||
        batch.labels != labelsAt_ || drawnFields(hud) != drawnFields(drawn_))
        return false;
    return !drawsLabelledText(hud) || !batch.labels || batch.labels->labels == labels_.labels;
}

void KeptHud::redraw(const Hud& hud, OverlayBatch& batch) {
    const size_t from = batch.vertices.size();
    drawHud(hud, batch);
    quads_.assign(batch.vertices.begin() + std::ptrdiff_t(from), batch.vertices.end());
    drawnFields(drawn_) = drawnFields(hud);
    width_ = batch.width;
    height_ = batch.height;
    resources_ = batch.resources;
    labelsAt_ = batch.labels;
    if (drawsLabelledText(hud) && batch.labels) labels_ = *batch.labels;
    made_ = true;
}

void KeptHud::draw(const Hud& hud, OverlayBatch& batch) {
    leads_ = false;
    if (!unchanged(hud, batch)) return redraw(hud, batch);
    // One copy of the bytes (the vertex's member defaults make a range
    // insert copy them one by one).
    static_assert(std::is_trivially_copyable_v<OverlayVertex>);
    const size_t at = batch.vertices.size();
    batch.vertices.resize(at + quads_.size());
    if (!quads_.empty()) std::memcpy(batch.vertices.data() + at, quads_.data(), quads_.size() * sizeof(OverlayVertex));
}

void KeptHud::drawFirst(const Hud& hud, OverlayBatch& batch, bool listKept) {
    const bool inPlace = listKept && leads_ && batch.vertices.size() >= quads_.size();
    leads_ = true;
    if (!unchanged(hud, batch)) {
        batch.vertices.clear();
        return redraw(hud, batch);
    }
    // Cutting a list down initialises nothing; only a list shorter than
    // the quads grows (and initialises) its new vertices.
    batch.vertices.resize(quads_.size());
    if (!inPlace && !quads_.empty())
        std::memcpy(batch.vertices.data(), quads_.data(), quads_.size() * sizeof(OverlayVertex));
}

void drawHud(const Hud& hud, OverlayBatch& batch) {
    const float ox = 0.05f * float(batch.width);
    const float oy = 0.05f * float(batch.height);
    if (hud.vitalsAlpha > 0.0f) drawVitals(hud, batch, ox, oy);
    if (hud.weaponAlpha > 0.0f && hud.weapon >= 0 && hud.weapon < int32_t(kWeapons.size()))
        drawWeapon(hud, batch, ox, oy);
    if (hud.selectorAlpha > 0.0f) drawSelector(hud, batch);
    if (hud.marker != 0) batch.spriteAt(65, kOpaqueWhite, true, hud.markerX, hud.markerY, 0.0f, 0.0f, 0.35f);
    if (hud.reticle != 0) drawReticle(hud, batch);
    if (hud.prompt) drawPrompt(hud, batch);
    if (hud.titleTime > 0.0) drawTitleCard(hud, batch);
    if (hud.pickupTime > 0.0) drawPickup(hud, batch);
    if (hud.popupTime > 0.0) drawPopup(hud, batch);
}

} // namespace qz::app
