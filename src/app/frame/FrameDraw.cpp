#include "app/frame/FrameDraw.h"

#include "app/frame/FrameWater.h"
#include "game/scene/Gear.h"
#include "game/scene/VisibleUnits.h"
#include "game/world/World.h"
#include "game/world/combat/ScreenFade.h"
#include "game/world/pose/InterpolatedPose.h"
#include "render/Renderer.h"
#include "settings/Options.h"
#include "transform/Transforms.h"

#include <glm/geometric.hpp>

#include <cmath>
#include <cstdio>

namespace qz::app {

namespace {

void emit(const FrameInputs& in, const std::string& line) {
    if (line.empty()) return;
    if (in.log)
        in.log(line);
    else
        std::fputs(line.c_str(), stderr);
}

render::Viewport windowSize(const FrameInputs& in, int32_t preset) {
    render::Viewport v{preset, preset};
    if (in.windowPixels) v = in.windowPixels();
    return v;
}

float aspectOf(render::Viewport v) { return float(v.width) / float(v.height > 0 ? v.height : 1); }

glm::vec3 drawnPlayerPosition(const game::World& world, double alpha) {
    return game::interpolatedPlayerState(world.previousPlayer(), world.player().current, alpha).position;
}

// The flashlight hangs from bone 15 of the drawn pose: 25 units out along
// the bone's -y, shining along -y.
std::pair<glm::vec3, glm::vec3> flashlightPose(const game::World& world, double alpha) {
    const std::vector<glm::mat4> bones = world.pose().playerBonesAt(alpha);
    const game::PlayerState s = game::interpolatedPlayerState(world.previousPlayer(), world.player().current, alpha);
    glm::mat4 b = transform::worldMatrix(s.position, s.yaw, s.bodyPitch, s.bodyRoll);
    if (bones.size() > 15) b = b * bones[15];
    const glm::vec3 direction = glm::normalize(glm::vec3(b * glm::vec4(0.0f, -1.0f, 0.0f, 0.0f)));
    return {glm::vec3(b * glm::vec4(0.0f, -25.0f, 0.0f, 1.0f)), direction};
}

void rumbleStep(FrameInputs& in) {
    const std::optional<game::RumbleSend> send =
        in.state.rumble.update(in.world.feedback().rumble().motors(), in.options.controls.vibration,
                               in.menuBlocksRumble, in.nowNs / 1'000'000ull);
    if (send && in.rumble) in.rumble(*send);
}

void weather(FrameInputs& in, render::FrameOptions& options, const render::Camera& camera) {
    const int setting = in.options.resolvedGraphics.weather;
    if (setting == 0) return;
    int kind = 0;
    float amount = 0.0f;
    if (setting == 2) {
        kind = 1;
        amount = 0.8f;
    } else if (setting == 3) {
        kind = 2;
        amount = 1.0f;
    } else if (in.unitWeather) {
        if (const auto w = in.unitWeather(camera.position)) std::tie(kind, amount) = *w;
    }
    const collision::CollisionHit hit =
        in.world.units().collision().raycastDefault(camera.position, glm::vec3(0.0f, 0.0f, 1.0f), 3000.0f);
    const float h = hit.hit ? 1.0f : 0.0f;
    in.state.shelter += (h - in.state.shelter) * (1.0f - std::exp(-3.0f * in.frameSeconds));
    options.weather = kind == 1 ? 1 : kind == 2 ? 2 : 0;
    options.weatherAmount = (1.0f - in.state.shelter) * amount;
}

// The ripple field (water on and the simulation active), the water volumes
// (not in the front end) and the splash droplets (water on, not in the
// front end), read at the drawn camera and the frame's world time.
void water(FrameInputs& in, render::FrameOptions& options, const render::Camera& camera, double alpha) {
    const game::WaterSim& sim = in.world.water().sim();
    const bool waterOn = options.water != 0;
    if (waterOn && sim.hasWater_) options.ripples = rippleField(sim);
    in.state.waterVolumes.clear();
    if (!in.inFrontEnd) {
        const double time = (double(in.world.ticks()) + alpha) / 60.0;
        frameWaterVolumes(in.world.units().collision().markups, sim, glm::vec2(camera.position), time,
                          in.state.waterVolumes);
    }
    options.waterVolumes = in.state.waterVolumes;
    in.state.splashDroplets.clear();
    if (waterOn && !in.inFrontEnd) frameSplashDroplets(sim.droplets_, in.state.splashDroplets);
    options.splashDroplets = in.state.splashDroplets;
}

// The effects view's look fields, then the far plane its look override asks
// for under the "original" preset.
void look(FrameInputs& in, render::FrameOptions& options, render::Camera& camera, float aspect) {
    in.effects.updateLook(in.world, camera, options, aspect, in.frameSeconds, in.options.resolvedGraphics.effects,
                          in.scene.loadWarnings);
    camera.zFar = lookFarPlane(camera.zFar, options.lookOverride != nullptr, in.effects.lookOverride.drawDistance,
                               in.options.graphics.preset == "original");
}

void meshFades(FrameInputs& in, render::FrameOptions& options) {
    in.state.meshFades.clear();
    if (!in.objectFades) return;
    for (const auto& [uid, value] : in.objectFades()) {
        if (!(value > 0.0f) || in.scene.hiddenSet.contains(uid)) continue;
        auto meshes = in.scene.objects.introMeshes.find(uid);
        if (meshes == in.scene.objects.introMeshes.end()) continue;
        for (size_t mesh : meshes->second) in.state.meshFades.push_back({uint32_t(mesh), std::min(value, 1.0f)});
    }
    options.meshFades = in.state.meshFades;
}

void visibility(FrameInputs& in, render::FrameOptions& options, const render::Camera& camera, float aspect) {
    in.state.cellRects.clear();
    const game::World& world = in.world;
    if (world.units().loaded().empty()) return;
    const std::vector<UnitMeshRange>& ranges = in.scene.streamed.unitMeshRanges;
    std::vector<uint64_t> handles(ranges.size());
    for (size_t i = 0; i < handles.size(); ++i) handles[i] = i;
    const std::vector<UnitView> views =
        visibleUnits(world, handles.data(), handles.size(), world.units().currentUnit().name, camera, aspect);
    appendCellRects(views, ranges, in.state.cellRects);
    options.cellRects = in.state.cellRects;
}

} // namespace

bool frameDrawn(bool drawLast, bool selfTestRunning, int32_t frames, int32_t frameIndex) {
    if (!drawLast) return true;
    if (selfTestRunning) return false;
    return frames == 0 || frameIndex >= frames;
}

FrameOutcome drawFrame(FrameInputs& in, render::Camera* drawnCamera, render::Viewport* drawnViewport) {
    game::World& world = in.world;
    FrameState& state = in.state;
    const Options& options = in.options;

    // Scene refresh; the world's warnings print only after a rebuild attempt.
    if (refreshRenderScene(in.scene, in.archives, world, in.renderer, in.effects, in.refresh)) {
        if (options.showCollision && in.rebuildCollisionLines) in.rebuildCollisionLines(state.collisionLines);
        printWorldWarnings(world, in.log);
    }
    rumbleStep(in);
    state.ticksRun += uint64_t(in.ticksThisFrame);
    const bool selfTestEnds = in.selfTestRunning && in.selfTestDone;
    if (selfTestEnds && !in.stepShotDue) return FrameOutcome::SelfTestEnd;
    if (!in.stepShotDue && !frameDrawn(options.drawLast, in.selfTestRunning, options.frames, state.frameIndex)) {
        ++state.frameIndex;
        return FrameOutcome::Skipped;
    }

    const double alpha = in.accumulator / (1.0 / 60.0);
    ViewValues view = interpolateView(world.cameras().previousCamera(), world.cameras().camera(), alpha);
    std::optional<SubjectCover> cover;
    std::vector<size_t> subject;
    std::optional<SubjectPlace> place;
    if (in.stepShotDue && in.shotSubject) {
        subject = subjectMeshes(in.scene, world, *in.shotSubject);
        cover = SubjectCover{.subject = *in.shotSubject, .meshes = subject.size()};
        place = subjectPlace(world, in.scene.scene, subject, *in.shotSubject);
        if (place) {
            cover->at = place->centre;
            ViewValues framed = framedView(world.units().collision(), *place, drawnPlayerPosition(world, alpha), view.eye);
            framed.fov = view.fov;
            view = framed;
        }
    }
    const float aspect = aspectOf(windowSize(in, 1));
    in.pose.alpha = alpha;
    in.pose.eye = view.eye;
    in.pose.target = view.target;
    in.pose.fovDeg = options.camera || in.rendererReplaced ? 360.0f : world.cameras().baseFov();
    in.pose.aspect = aspect;
    poseScene(in.scene, world, in.renderer, in.pose);

    render::Camera camera =
        buildCamera(view, world.cameras().baseFov(), options.camera, previousShake(world), currentShake(world), alpha);
    const glm::vec3 player = drawnPlayerPosition(world, alpha);
    if (in.audioRunning && in.setListener) {
        const glm::vec3 at = (player + view.eye) * 0.5f;
        const glm::vec3 forward = glm::normalize(view.target - view.eye);
        in.setListener({at.x, at.y, at.z, forward.x, forward.y, forward.z, 0.0f, 0.0f, 1.0f});
    }
    const render::Viewport viewport = windowSize(in, 0);
    const float viewAspect = aspectOf(viewport);
    const FrameOverlay overlay = in.overlay ? in.overlay({alpha, view, viewport}) : FrameOverlay{};

    // The debug line list of this frame's parity.
    std::vector<render::LineSegment>& lines = state.debugLines[size_t((state.frameIndex - 1) & 1)];
    std::vector<render::LineSegment> enemyLines;
    if (options.showEnemies && in.enemyViews) {
        const std::vector<EnemyDebugView> enemies = in.enemyViews();
        enemyDebugLines(enemies, player + glm::vec3(0.0f, 0.0f, 0.75f * world.player().tuning.bodyHeight),
                        enemyLines);
    }
    DebugLineInputs debug;
    debug.collision = state.collisionLines;
    if (options.showTriggers) debug.triggers = in.triggerLines;
    debug.enemies = enemyLines;
    debug.targets = in.targets;
    debug.playerPosition = player;
    const std::optional<GrappleView> grapple = grappleView(world);
    if (grapple) {
        debug.grapple = true;
        debug.ropePoints = grapple->ropePoints;
        debug.anchor = grapple->anchor;
    }
    buildDebugLines(lines, state.recentShots, world.ticks(), debug);

    render::FrameOptions frame;
    frame.overlayLines = overlay.lines;
    if (!in.inFrontEnd) frame.lineSegments = lines;
    frame.overlayVertices = overlay.vertices;
    applyGraphics(frame, options.resolvedGraphics);
    frame.waterDebug = options.waterDebug;
    frame.uiImages = overlay.images;
    frame.time = frameTime(state.ticksRun, alpha);
    frame.screenFade = game::screenFade(world.combat(), world.script());
    const int preset = chooseWaterColor(options.resolvedGraphics.waterColor, world.progress().chapter());
    frame.waterColor = uint8_t(preset);
    emit(in, waterColourLine(state.waterColour, frame.water != 0, preset, options.resolvedGraphics.waterColor,
                             world.progress().chapter()));
    water(in, frame, camera, alpha);
    meshFades(in, frame);
    if (!in.inFrontEnd) {
        weather(in, frame, camera);
        // Renderer weather replaces the effects' own streaks.
        in.effects.drawPrecipitation_ = frame.weather == 0;
        look(in, frame, camera, viewAspect);
        if (options.resolvedGraphics.effects) {
            const collision::CollisionMesh& mesh = world.units().collision();
            const glm::vec3 eye = camera.position;
            in.effects.frame(camera, viewAspect, player,
                             [&mesh, eye](glm::vec3 point) { return screenFilterVisible(mesh, eye, point); }, frame);
        }
    }

    // The gear's lights placed for this frame, then the effects' slots.
    std::vector<scene::Light> noGear;
    std::vector<scene::Light>* base = &noGear;
    if (in.gear) {
        FlashInputs flash;
        if (world.flashlight().on()) {
            flash.flashlight = flashlightPose(world, alpha);
            flash.spot = !world.units().loaded().empty() && world.units().currentUnit().flashlightSpot;
        }
        if (state.explosion) {
            flash.explosion = state.explosion;
            flash.explosionAge = double(world.ticks()) + alpha - double(state.explosionTick);
        }
        in.gear->workingLights = frameLights(in.gear->lights, flash);
        base = &in.gear->workingLights;
    }
    in.effects.updateSceneLights(*base, state.lights);
    frame.lights = state.lights;
    visibility(in, frame, camera, viewAspect);

    if (cover && !subject.empty()) {
        // The same frame without the subject first, so that the one taken
        // last is the frame with it. It is presented like any frame drawn:
        // a back end may hold a swapchain image from drawFrame to present.
        std::vector<render::MeshFade> fades(frame.meshFades.begin(), frame.meshFades.end());
        for (size_t mesh : subject) fades.push_back({uint32_t(mesh), 0.0f});
        render::FrameOptions hidden = frame;
        hidden.meshFades = fades;
        in.renderer.drawFrame(camera, viewport, hidden);
        const render::Image without = in.renderer.screenshot(viewport);
        in.renderer.present();
        in.renderer.drawFrame(camera, viewport, frame);
        cover->changed = changedPixels(in.renderer.screenshot(viewport), without);
        if (place) cover->centre = pixelOf(camera, viewport, place->centre);
        cover->placed = cover->centre && withinChanged(cover->changed, viewport, *cover->centre);
    } else {
        in.renderer.drawFrame(camera, viewport, frame);
    }
    if (cover && in.subjectCovered) in.subjectCovered(*cover);
    if (in.stepShotDue && grapple && in.grappleDrawn) {
        std::vector<std::optional<glm::vec2>> pixels;
        for (glm::vec3 p : grappleLinePoints(player, grapple->ropePoints, grapple->anchor))
            pixels.push_back(pixelOf(camera, viewport, p));
        in.grappleDrawn(pixels);
    }
    if (drawnCamera) *drawnCamera = camera;
    if (drawnViewport) *drawnViewport = viewport;
    if (in.stepShotDue && in.stepShot) in.stepShot(viewport);
    if (selfTestEnds) {
        ++state.frameIndex;
        return FrameOutcome::SelfTestEnd;
    }

    FrameOutcome outcome = FrameOutcome::Presented;
    if (options.frames != 0 && state.frameIndex >= options.frames) {
        outcome = FrameOutcome::Ended;
        if (in.endRun && !in.endRun(viewport)) {
            ++state.frameIndex;
            return FrameOutcome::EndFailed;
        }
    }
    in.renderer.present();
    ++state.frameIndex;
    return outcome;
}

} // namespace qz::app
