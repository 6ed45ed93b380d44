// The status text of a drawn frame: the frame-rate meter and the status
// lines read from the live game (StatusLines.h formats them).

#include "app/game/GameProgram.h"

#include "app/frame/FrameHelpers.h"
#include "app/frame/StatusLines.h"
#include "game/ai/EnemyState.h"
#include "game/combat/WeaponList.h"
#include "game/playerstate/PlayerStateKind.h"
#include "game/world/pose/InterpolatedPose.h"
#include "app/tables/DummyTarget.h"
#include "settings/InputLabels.h"

namespace qz::app {
namespace {

void combatValues(const game::World& w, StatusValues& v) {
    const game::PlayerCombat& c = w.combat().state();
    v.health = w.combat().health().health;
    v.maxHealth = w.maxHealth();
    v.healthPacks = w.progress().healthPacks();
    v.adrenaline = c.adrenaline;
    v.headShot = c.headShot.time > 0.0f;
    const size_t weapon = size_t(std::clamp(c.weapon, 0, game::kWeaponCount - 1));
    const game::WeaponData& data = w.weaponTuning()[weapon];
    v.weaponName = game::kWeaponList[weapon].shortName;
    v.clipSize = data.clipSize;
    v.clipCount = c.clip[weapon].first;
    v.secondClip = data.dual ? std::optional<int32_t>(c.clip[weapon].second) : std::nullopt;
    v.unlimitedReserve = data.unlimitedAmmo;
    v.reserve = c.reserve[weapon];
    v.secondary.reset();
    if (c.secondary > 0 && c.secondary < game::kWeaponCount && size_t(c.secondary) != weapon)
        v.secondary = std::pair{game::kWeaponList[size_t(c.secondary)].shortName, c.reserve[size_t(c.secondary)]};
    v.aiming = c.aimHeld();
    v.reloading = c.reload > 0.0f;
    v.aimTarget = c.target == nullptr ? 0 : c.locked ? 2 : 1;
}

} // namespace

const std::vector<std::string>& GameProgram::statusOverlay(double alpha, uint64_t nowNs) {
    FrameOverlayState& o = loop.overlay;
    o.fps.frame(nowNs, [this] { return display.renderer->generatedFrames(); });
    if (!front.overlayVisible || front.inFrontEnd()) return o.noLines;

    // One record kept across frames and written over field by field, so
    // its strings and lists keep their capacity.
    StatusValues& v = o.values;
    const game::World& w = *world;
    const render::Renderer& renderer = *display.renderer;
    v.unitName = w.units().loaded().empty() ? start.unitName : w.units().currentUnit().name;
    v.presentedRate = o.fps.presentedRate;
    v.renderedRate = o.fps.renderedRate;
    v.ticks = w.ticks();
    v.replay = sources.replaying || sources.script.has_value();
    v.gamepad = input.state.activePad != 0;
    v.rendererText = renderer.describe();
    v.rtText = o.rtStatus.update(renderer.rayTracingStatus(), uint8_t(options.resolvedGraphics.rtMode),
                                 options.resolvedGraphics.rtQuality);
    v.fsrText = renderer.fsrStatus();

    // The drawn state's fields the lines print (the interpolated state
    // without a copy of the whole record).
    const game::PlayerState& current = w.player().current;
    const game::PlayerBetweenTicks between = game::playerBetweenTicks(w.previousPlayer(), current, alpha);
    v.stateName = game::playerStateName(current.state);
    v.clip = current.clip;
    v.clipTime = between.clipTime;
    v.position = between.position;
    v.yaw = between.yaw;

    v.loadedUnits = w.units().loaded().size();
    v.checkpoint = w.progress().restart() ? w.progress().restart()->intro : 0;
    v.chapter = w.progress().chapter();
    v.found = {w.progress().found()[0], w.progress().found()[1], w.progress().found()[2]};
    v.music = playingMusicName(sound.music.get());

    v.enemies.resize(w.enemies().enemies.size());
    for (size_t i = 0; i < v.enemies.size(); ++i) {
        const game::ai::Enemy& e = *w.enemies().enemies[i];
        EnemyStatus& s = v.enemies[i];
        s.position = e.state.pos;
        s.uid = e.uid;
        s.typeName = e.type->name;
        s.modeName = game::ai::modeName(e.state.mode);
        s.health = e.health();
        s.maxHealth = e.type->health;
    }
    v.loadWarnings = scene.state.loadWarnings.size();
    v.waterEnhanced = options.resolvedGraphics.water != 0;
    v.ripplesActive = w.water().sim().active_;
    v.splashes = w.water().sim().droplets_.size();
    const EffectsView& fx = scene.effects;
    v.emitters = fx.runtime_.emitters().size();
    v.particles = fx.liveParticles();
    v.glows = fx.runtime_.glows().size();
    v.fixtureLights = scene.fixtureLights.size();
    v.spriteBatches = fx.spriteBatches_.size();
    if (o.labelledControls != options.controlsRevision || o.labelledLanguage != start.language) {
        static const formats::LocalText noText;
        for (size_t i = 0; i < kOverlayControls.size(); ++i)
            v.controlLabels[i] = bindingLabel(options.controls, std::string(kOverlayControls[i].action), false,
                                              text ? *text : noText);
        o.labelledControls = options.controlsRevision;
        o.labelledLanguage = start.language;
        v.labelsRevision = v.labelsRevision.value_or(0) + 1;
    }
    combatValues(w, v);
    v.carried.clear();
    if (w.portables().held() != 0) v.carried.append("carrying ").append(scriptName(w.portables().held()));
    v.dummies.clear();
    for (const std::unique_ptr<game::DummyTarget>& t : scene.targets) v.dummies.push_back(t->health());
    return o.status.update(v);
}

} // namespace qz::app
