// The frame's 2D overlay in its order: the front end's black picture, movie
// frame and menus, or in game the HUD markers, the binoculars, the HUD, the
// subtitles and the menus; the PDA backdrop with its model preview, the
// level map and the gallery picture as UI images 1 and 2.

#include "app/game/GameProgram.h"

#include "app/frame/FrameHelpers.h"
#include "app/sound/GameSound.h"
#include "vrx/FormatError.h"

#include <algorithm>

namespace qz::app {
namespace {

constexpr uint8_t kMapScreen = 12;
constexpr int kPromptText = 363;
constexpr uint32_t kBlack = 0xff000000u;

render::UiImage imageOf(const std::vector<uint8_t>& pixels, uint32_t width, uint32_t height, uint64_t version) {
    if (pixels.empty()) return {};
    return {pixels.data(), pixels.size(), width, height, version};
}

} // namespace

void GameProgram::hudMarkers(const OverlayMoment& m) {
    const game::World& w = *world;
    const game::PlayerCombat& c = w.combat().state();
    MarkerInputs in;
    in.width = m.viewport.width;
    in.height = m.viewport.height;
    in.aiming = c.aimHeld();
    if (c.target) in.target = c.target->aimPoint();
    in.locked = c.locked;
    in.alternateAim = c.manualAim;
    in.headShotOpen = c.headShot.time > 0.0f;
    in.headShot = c.pip;
    if (c.second) in.second = c.second->aimPoint();
    in.reticles = options.reticles;
    if (const std::optional<game::GrapplePoint> offered = w.offeredGrappleTarget()) in.grapple = offered->position;
    if (options.helperButtons && text) in.prompt = text->get(kPromptText);
    // One reference in the projection, so the std::function holds it
    // without an allocation.
    const struct {
        ViewPair view;
        render::Viewport viewport;
        float fov;
    } camera{{m.view.eye, m.view.target}, m.viewport, w.cameras().baseFov()};
    placeHudMarkers(front.hud, in, [&camera](glm::vec3 p) {
        return projectToScreen(camera.view, camera.viewport.width, camera.viewport.height, camera.fov, p);
    });
}

const MapMesh* GameProgram::unitMapMesh(const game::UnitData& unit) {
    auto [at, fresh] = loop.overlay.unitMeshes.try_emplace(unit.name);
    if (fresh && front.maps)
        if (const MapData* map = front.maps->get(unit)) at->second = MapMesh{map->positions, map->triangles};
    return at->second.triangles.empty() ? nullptr : &at->second;
}

const MapMesh* GameProgram::iconMapMesh(const std::string& name) {
    auto [at, fresh] = loop.overlay.iconMeshes.try_emplace(name);
    if (fresh && front.models) {
        try {
            const MapModel* model = front.models->get(name);
            at->second.positions = model->positions;
            for (size_t i = 0; i + 2 < model->indices.size(); i += 3)
                at->second.triangles.push_back({model->indices[i], model->indices[i + 1], model->indices[i + 2]});
        } catch (const vrx::FormatError&) {
            // no such model: the map draws no icon for it
        }
    }
    return at->second.triangles.empty() ? nullptr : &at->second;
}

render::UiImage GameProgram::levelMapImage(render::Viewport viewport) {
    FrameOverlayState& o = loop.overlay;
    const CameraPose& pose = front.mapView;
    const MapViewpoint view{{pose.x, pose.y, pose.z}, pose.yaw, pose.pitch};
    const int32_t width = mapSide(viewport.width), height = mapSide(viewport.height);
    if (o.mapMemory.due(view, width, height)) {
        std::vector<MapUnit> units;
        for (const game::LoadedUnit& unit : world->units().loaded()) {
            const auto visited = world->progress().reveal().find(unit.name);
            units.push_back({unit.name, unitMapMesh(unit), unit.offset,
                             visited == world->progress().reveal().end() ? nullptr : &visited->second});
        }
        std::vector<glm::mat4> bikes;
        for (const auto& entry : world->bikes().table())
            if (const std::optional<glm::mat4> at = world->bikes().bikeTransform(entry.first, 1.0, world->bikeView()))
                bikes.push_back(*at);
        const game::PlayerState& p = world->player().current;
        renderLevelMap(o.map, width, height, view, units,
                       mapIcons(iconMapMesh("ping_map_icon_vessra"), p.position, p.yaw,
                                iconMapMesh("ping_map_icon_motorcycle"), bikes));
    }
    return imageOf(o.map.pixels, uint32_t(o.map.width), uint32_t(o.map.height), o.mapMemory.version);
}

void GameProgram::menuScreens(OverlayBatch& batch, std::array<render::UiImage, 3>& images) {
    const std::vector<uint8_t>& screens = front.menu.screens_;
    const uint8_t top = screens.empty() ? screen::kNone : screens.back();
    if (isPdaScreen(top)) setBackdrop(front.backdrop, *archives, pdaBackdropName(batch.width, batch.height));
    if (const std::optional<PdaModelRequest> preview = pdaModelRequest(front.menu))
        updatePdaModelView(loop.overlay.pdaModel, front.backdrop, *preview, [this](const std::string& name) {
            return front.models ? front.models->get(name) : nullptr;
        });
    if (!front.inFrontEnd()) {
        const Backdrop& b = front.backdrop;
        images[1] = imageOf(b.image.pixels, b.image.width, b.image.height, b.generation);
        if (top == kMapScreen) images[1] = levelMapImage({batch.width, batch.height});
    }
    static const formats::LocalText noText;
    front.menu.draw(batch, text ? *text : noText);
}

FrameOverlay GameProgram::frameOverlay(const OverlayMoment& m, uint64_t nowNs) {
    FrameOverlayState& o = loop.overlay;
    FrameOverlay out;
    out.lines = statusOverlay(m.alpha, nowNs);
    const std::vector<uint8_t>& screens = front.menu.screens_;
    const std::optional<uint8_t> top = screens.empty() ? std::nullopt : std::optional<uint8_t>(screens.back());

    OverlayBatch& batch = o.batch;
    batch.width = m.viewport.width;
    batch.height = m.viewport.height;
    batch.resources = ui ? &*ui : nullptr;
    batch.labels = &front.buttonLabels;
    // In game with nothing before the HUD, the HUD's drawing starts the
    // list itself: an unchanged HUD stays where the last frame left it (the
    // painters after it only append); otherwise the list starts empty here.
    const bool hudFirst = !front.inFrontEnd() && !front.menuShown() && !world->cameras().zoom();
    if (!hudFirst) {
        batch.vertices.clear();
        o.listFromHud = false;
    }
    std::array<render::UiImage, 3> images{};
    if (ui) images[0] = imageOf(ui->atlas.pixels, uint32_t(ui->atlas.width), uint32_t(ui->atlas.height), ui->atlas.version);

    if (front.inFrontEnd()) {
        batch.fillRect(kBlack, 0.0f, 0.0f, float(batch.width), float(batch.height));
        if (front.menuMovie) {
            MenuMovie& movie = *front.menuMovie;
            movie.advance(nowNs);
            images[1] = movieImage(movie);
            if (images[1].size != 0) drawMovieFrame(batch, int32_t(images[1].width), int32_t(images[1].height));
        }
        menuScreens(batch, images);
    } else {
        hudMarkers(m);
        if (world->cameras().zoom() && !front.menuShown()) drawBinoculars(batch);
        if (hudFirst) {
            o.hud.drawFirst(front.hud, batch, o.listFromHud);
            o.listFromHud = true;
        }
        else if (!front.menuShown()) o.hud.draw(front.hud, batch);
        if (sound.gameSound && options.subtitles)
            batch.drawSubtitles(sound.gameSound->previousSubtitle(), sound.gameSound->currentSubtitle());
        menuScreens(batch, images);
    }

    if (top == 18 || top == 19) {
        const GallerySource source{
            [this](int32_t category, int32_t index) -> std::optional<GalleryEntry> {
                const std::vector<ExtrasEntry>& list = front.extras[size_t(std::clamp(category, 0, 4))];
                if (index < 0 || size_t(index) >= list.size()) return std::nullopt;
                const ExtrasEntry& e = list[size_t(index)];
                return GalleryEntry{e.nameText, e.condition, e.picture};
            },
            [this](int32_t condition) {
                return front.profile && isUnlocked(condition, front.profile->held());
            }};
        updateGalleryImage(o.gallery, galleryPictureName(front.menu.extrasCategory_, galleryRow(front.menu), source),
                           *archives, {});
        const formats::RawImage& g = o.gallery.image;
        images[2] = imageOf(g.pixels, g.width, g.height, o.gallery.version);
    }
    out.vertices = batch.vertices;
    out.images = images;
    return out;
}

} // namespace qz::app
