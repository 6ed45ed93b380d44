#include "app/game/OverlayAssembly.h"

#include "cine/movie/MenuMovie.h"

#include <algorithm>
#include <cstdio>

namespace qz::app {
namespace {

constexpr int16_t kDefaultOutfitImage = 301;

/// Clears the aim and second-target markers.
void clearAimMarkers(Hud& hud) {
    hud.reticle = 0;
    hud.reticleX = hud.reticleY = 0.0f;
    hud.headShot = false;
    hud.headShotDx = hud.headShotDy = 0.0f;
    hud.marker = 0;
    hud.markerX = hud.markerY = 0.0f;
}

} // namespace

void placeHudMarkers(Hud& hud, const MarkerInputs& in, const ScreenProjection& project) {
    clearAimMarkers(hud);
    hud.prompt = false;
    hud.promptX = hud.promptY = 0.0f;
    if (in.aiming && in.target) {
        if (const std::optional<glm::vec2> at = project(*in.target)) {
            hud.reticle = in.locked ? 3 : 2;
            hud.reticleX = at->x;
            hud.reticleY = at->y;
        }
    } else if (in.aiming) {
        hud.reticle = in.alternateAim ? 4 : 1;
        hud.reticleX = float(in.width) * 0.5f;
        hud.reticleY = float(in.height) * 0.5f;
    }
    if (hud.reticle != 0) {
        hud.headShot = in.headShotOpen;
        hud.headShotDx = in.headShot[0];
        hud.headShotDy = in.headShot[1];
    }
    if (in.aiming && in.second) {
        if (const std::optional<glm::vec2> at = project(*in.second)) {
            hud.marker = 2;
            hud.markerX = at->x;
            hud.markerY = at->y;
        }
    }
    if (!in.reticles) clearAimMarkers(hud);
    if (in.grapple && !in.grappleAttached) {
        if (const std::optional<glm::vec2> at = project(*in.grapple)) {
            hud.prompt = true;
            hud.promptX = at->x;
            hud.promptY = at->y;
        }
    }
    hud.promptLabel = in.prompt;
}

void drawBinoculars(OverlayBatch& batch) {
    if (!batch.resources) return;
    const SpriteRect* rect = batch.resources->sprite(kBinocularSprite);
    if (!rect) return;
    batch.atlasImage(0xffffffffu, 0.0f, 0.0f, float(batch.width), float(batch.height), rect->u0, rect->v0, rect->u1,
                     rect->v1);
}

bool isPdaScreen(uint8_t s) { return s == 9 || s == 13 || s == 14 || s == 15 || s == 16 || s == 20 || s == 31; }

std::string_view pdaBackdropName(int32_t width, int32_t height) {
    const float aspect = float(width) / float(std::max(height, 1));
    return aspect < 1.556f ? "pda_bg_960" : "pda_bg_1280";
}

std::string galleryPictureName(int32_t category, int32_t cursor, const GallerySource& source) {
    const auto unlocked = [&](int32_t condition) { return source.unlocked && source.unlocked(condition); };
    const auto entry = [&](int32_t c, int32_t i) {
        return source.entry ? source.entry(c, i) : std::optional<GalleryEntry>();
    };
    if (category != 5) {
        const std::optional<GalleryEntry> e = entry(std::clamp(category, 0, 4), cursor);
        if (!e) return {};
        return unlocked(e->condition) ? e->name : std::string(kLockedPicture);
    }
    int16_t image = kDefaultOutfitImage;
    if (cursor != 0) {
        if (cursor < 0 || cursor > int32_t(kOutfitGallery.size())) return std::string(kLockedPicture);
        const OutfitPicture& outfit = kOutfitGallery[size_t(cursor - 1)];
        if (!unlocked(outfit.condition)) return std::string(kLockedPicture);
        image = outfit.image;
    }
    for (int32_t i = 0;; ++i) {
        const std::optional<GalleryEntry> e = entry(1, i);
        if (!e) return {};
        if (e->id == image) return e->name;
    }
}

int32_t galleryRow(const Menu& menu) {
    switch (menu.top()) {
    case screen::kExtrasList: return menu.cursor_;
    case screen::kExtrasPicture: return menu.cursorStack_.empty() ? -1 : menu.cursorStack_.back();
    default: return -1;
    }
}

void updateGalleryImage(GalleryImage& gallery, const std::string& name, const vrx::BigfileSet& archives,
                        const std::function<void(const std::string&)>& log) {
    if (name.empty() || name == gallery.name) return;
    gallery.name = name;
    ++gallery.version;
    if (std::optional<formats::RawImage> image = formats::loadRawImage(archives, name)) {
        gallery.image = std::move(*image);
        return;
    }
    gallery.image = {};
    const std::string line = "qz-game: pc-w\\image\\" + name + ".raw missing\n";
    if (log)
        log(line);
    else
        std::fputs(line.c_str(), stderr);
}

render::UiImage movieImage(const MenuMovie& movie) {
    if (!movie.haveFrame || !movie.decoder || movie.frame.rgba.empty()) return {};
    const int32_t w = movie.decoder->width(), h = movie.decoder->height();
    if (w <= 0 || h <= 0 || movie.frame.rgba.size() < size_t(w) * size_t(h) * 4) return {};
    return {movie.frame.rgba.data(), size_t(w) * size_t(h) * 4, uint32_t(w), uint32_t(h),
            uint64_t(movie.framesDecoded)};
}

void drawMovieFrame(OverlayBatch& batch, int32_t videoWidth, int32_t videoHeight) {
    const float w = float(batch.width);
    const float h = float(videoHeight) * w / float(std::max(videoWidth, 1));
    const float y = (float(batch.height) - h) * 0.5f;
    batch.image(1, 0xffa8a8a8u, 0.0f, y, w, h, 0.0f, 0.0f, 1.0f, 1.0f);
}

} // namespace qz::app
