// The rest of each frame after the ticks: the frame drawing with its
// hooks into the loop (rumble, audio listener, the end of a "--frames" run).

#include "app/game/GameProgram.h"

#include "app/frame/CollisionView.h"
#include "app/frame/Screenshot.h"
#include "game/scene/Gear.h"
#include "sdl/SdlWindow.h"

namespace qz::app {

FrameOutcome GameProgram::finishFrame(uint64_t nowNs, double seconds) {
    std::vector<const game::DummyTarget*> targetList;
    for (const std::unique_ptr<game::DummyTarget>& t : scene.targets) targetList.push_back(t.get());
    RefreshHooks refresh{
        .loadOutfit =
            [this](StreamedScene& streamed, std::vector<std::string>& w) {
                return loadOutfitModel(streamed, *archives, *world, *anims, w);
            },
        .loadOutfitBank =
            [this](const vrx::Drm& drm) {
                if (sound.active) sound.mixer->loadBank(drm);
            },
        .loadUnitEffects =
            [this](std::vector<std::string>& warnings) { scene.effects.loadUnits(*archives, *world, warnings); },
    };
    PoseInputs pose{
        .weaponMount = [this](int32_t weapon, int32_t hand) -> std::optional<std::pair<int32_t, glm::mat4>> {
            const std::optional<game::WeaponMount> mount = world->weaponMount(weapon, hand);
            if (!mount) return std::nullopt;
            return std::pair<int32_t, glm::mat4>{mount->bone, mount->transform};
        },
        .fading =
            [this](int32_t uid) {
                const auto fade = scene.effects.runtime_.fades().find(uid);
                return fade != scene.effects.runtime_.fades().end() && fade->second.current != fade->second.target;
            },
        .removeOwner = [this](int32_t uid) { scene.effects.runtime_.removeOwner(uid); },
        .grenadePositions =
            [this] {
                std::vector<glm::vec3> at;
                for (const game::Grenade& g : world->combat().grenadeList()) at.push_back(g.position);
                return at;
            },
    };
    // The menu's ring highlights and caption fade move every frame, drawn
    // or not (a "--draw-last" run shows them as a run drawing every frame).
    front.menu.animate(float(seconds));
    // "--show-triggers": the script runtime's trigger outlines, colours as
    // the frame's lines take them.
    std::vector<render::LineSegment> triggerLines;
    if (options.showTriggers)
        for (const script::Runtime::DebugLine& line : world->script().triggerDebugLines())
            triggerLines.push_back({line.from, line.to, line.colour});
    FrameInputs in{.world = *world,
                   .renderer = *display.renderer,
                   .scene = scene.state,
                   .options = options,
                   .state = loop.frameState,
                   .effects = scene.effects,
                   .archives = *archives,
                   .gear = &scene.gear,
                   .accumulator = loop.clock.accumulator,
                   .ticksThisFrame = loop.ticksThisFrame,
                   .nowNs = nowNs,
                   .frameSeconds = float(seconds),
                   .inFrontEnd = front.inFrontEnd(),
                   .menuBlocksRumble = front.menuShown(),
                   .selfTestRunning = sources.selfTest != nullptr,
                   .selfTestDone = sources.selfTest && sources.selfTest->finished(),
                   .stepShotDue = stepShotsDue().size() > 0,
                   .shotSubject = stepShotSubject(),
                   .audioRunning = sound.active,
                   .rendererReplaced = loop.rendererReplaced,
                   .targets = targetList,
                   .unitWeather =
                       [this](glm::vec3 camera) -> std::optional<std::pair<int, float>> {
                           if (world->units().loaded().empty()) return std::nullopt;
                           return scene.effects.autoWeather(world->units().currentUnit(), camera);
                       },
                   .triggerLines = triggerLines,
                   .enemyViews =
                       [this] {
                           std::vector<EnemyDebugView> views;
                           const game::ai::Target player = world->enemyTargetOfPlayer();
                           for (const std::unique_ptr<game::ai::Enemy>& e : world->enemies().enemies)
                               views.push_back({e->state.pos, e->state.yaw, e->type->radius, e->type->height,
                                                e->state.mode, e->canSee(world->units().collision(), player)});
                           return views;
                       },
                   .objectFades = [this] { return scene.effects.objectFades(); },
                   .rebuildCollisionLines =
                       [this](std::vector<render::LineSegment>& lines) { collisionLines(world->units().collision(),
                                                                                        lines); },
                   .overlay =
                       [this, nowNs](const OverlayMoment& moment) {
                           return frameOverlay(moment, nowNs);
                       },
                   .refresh = std::move(refresh),
                   .pose = std::move(pose),
                   .windowPixels =
                       [this] {
                           const sdl::PixelSize size = sdl::windowSizeInPixels(display.window->handle());
                           return render::Viewport{size.width, size.height};
                       },
                   .rumble = [this](const game::RumbleSend& c) { input.gamepads.rumble(c.low, c.high, c.durationMs); },
                   .setListener =
                       [this](const std::array<float, 9>& l) {
                           const std::lock_guard lock(sound.mixer->mutex);
                           sound.mixer->listener.position = {l[0], l[1], l[2]};
                           sound.mixer->listener.forward = {l[3], l[4], l[5]};
                           sound.mixer->listener.up = {l[6], l[7], l[8]};
                       },
                   .stepShot =
                       [this](render::Viewport viewport) {
                           const std::vector<std::filesystem::path> paths = stepShotsDue();
                           if (!writeStepShots(*display.renderer, viewport, paths)) loop.stepShotFailed = true;
                           loop.stepShots += paths.size();
                       },
                   .subjectCovered =
                       [this](const SubjectCover& cover) {
                           // The frame is the last due step's (stepShotSubject).
                           const size_t step = loop.stepShots + stepShotsDue().size() - 1;
                           nlohmann::json& frame = sources.selfTest->results[step].frame;
                           frame = {{"subject", cover.subject.name()},
                                    {"meshes", cover.meshes},
                                    {"cover", cover.changed.share},
                                    {"placed", cover.placed}};
                           if (cover.changed.share > 0.0) frame["box"] = cover.changed.box;
                           if (cover.at) frame["at"] = {cover.at->x, cover.at->y, cover.at->z};
                           if (cover.centre) frame["centre"] = {cover.centre->x, cover.centre->y};
                       },
                   .grappleDrawn =
                       [this](std::span<const std::optional<glm::vec2>> pixels) {
                           // The frame is the last due step's, as the subject's.
                           const size_t step = loop.stepShots + stepShotsDue().size() - 1;
                           nlohmann::json line = nlohmann::json::array();
                           for (const std::optional<glm::vec2>& p : pixels)
                               line.push_back(p ? nlohmann::json{p->x, p->y} : nlohmann::json(nullptr));
                           sources.selfTest->results[step].frame["rope"] = std::move(line);
                       },
                   .endRun = [this](render::Viewport viewport) { return finishFrameLimit(viewport); },
                   .log = {}};
    return drawFrame(in);
}

std::vector<std::filesystem::path> GameProgram::stepShotsDue() const {
    std::vector<std::filesystem::path> paths;
    if (!sources.selfTest || options.selfTestShots.empty()) return paths;
    const SelfTest& selfTest = *sources.selfTest;
    // Steps end in order; a step skipped after a failure never ran and has
    // no frame.
    for (size_t i = loop.stepShots; i < selfTest.results.size() && selfTest.results[i].ran; ++i)
        paths.push_back(stepShotPath(options.selfTestShots, i + 1, selfTest.scenario.steps[i].id));
    return paths;
}

std::optional<StepSubject> GameProgram::stepShotSubject() const {
    const std::vector<std::filesystem::path> due = stepShotsDue();
    if (due.empty()) return std::nullopt;
    return sources.selfTest->scenario.steps[loop.stepShots + due.size() - 1].subject;
}

} // namespace qz::app
