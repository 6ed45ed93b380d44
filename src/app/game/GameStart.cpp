// The game's start-up before any display device is touched: the self-test
// scenario, the input sources, the game data, the world with its unit
// streamer and the first render scene.

#include "app/game/GameProgram.h"

#include "app/game/PadFeedback.h"

#include "cine/CineStream.h"
#include "game/feedback/FeedbackData.h"
#include "app/tables/StaticTables.h"
#include "formats/text/Language.h"
#include "game/combat/WeaponList.h"
#include "game/scene/ModelScenes.h"
#include "game/scene/StreamedUnits.h"
#include "game/scene/WorldScene.h"
#include "game/world/unit/LoadUnit.h"
#include "input/InputRecording.h"
#include "input/TextFile.h"
#include "app/selftest/AutopilotPlan.h"
#include "save/SaveSlot.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <stdexcept>

namespace qz::app {
namespace {

std::string readOrThrow(const std::filesystem::path& path, const char* what) {
    std::optional<std::string> text = readWholeFile(path);
    if (!text) throw std::runtime_error(std::string("cannot read ") + what + " " + path.string());
    return std::move(*text);
}

/// The unit of cinematic `name` ("--cine"): its stream's cinematic packets
/// joined and parsed, the unit name lower-cased; a missing stream throws
/// "<path> not in bigfile".
std::string cinematicUnit(const vrx::BigfileSet& archives, const std::string& name) {
    const std::string path = "pc-w\\cinstream\\" + name + ".mul";
    const std::optional<std::vector<uint8_t>> bytes = archives.read(path);
    if (!bytes) throw std::runtime_error(path + " not in bigfile");
    const std::vector<char> data =
        formats::mulCinematicData(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    std::string unit = formats::parseCine(data.data(), data.size()).unit;
    for (char& c : unit)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return unit;
}

} // namespace

std::optional<int> GameProgram::loadScenarioPhase() {
    if (options.selfTest.empty()) return std::nullopt;
    try {
        sources.selfTest = std::make_unique<SelfTest>(loadScenario(options.selfTest.string()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qz-game: %s\n", e.what());
        return 2;
    }
    applyScenario(sources.selfTest->scenario, options);
    sources.selfTest->trace = options.selfTestTrace;
    return std::nullopt;
}

void GameProgram::openInputSources() {
    if (!options.inputScript.empty()) {
        sources.script = parseInputScript(readOrThrow(options.inputScript, "input script"));
        sources.scriptCursor.emplace(*sources.script);
    }
    if (!options.autopilot.empty()) {
        sources.autopilot = parseAutopilotPlan(readOrThrow(options.autopilot, "autopilot plan"));
        sources.autopilot->scriptPath = options.recordScript.string();
    }
    if (!options.replayInput.empty()) {
        sources.replayEvents = parseInputRecording(readOrThrow(options.replayInput, "input recording"));
        sources.replaying = true;
    }
    // Throws "cannot write <path>" when the file cannot be opened; writes
    // the header line.
    if (!options.recordInput.empty())
        sources.recorder = std::make_unique<InputRecorder>(options.recordInput, std::cerr);
}

void GameProgram::openGameData() {
    archives = std::make_unique<vrx::BigfileSet>(options.gameDir, 1u << uint32_t(start.language));
    text = formats::loadLocalText(options.gameDir, unsigned(textLanguage(start.language)));
    if (!text) throw std::runtime_error("pc-w\\local\\locals.bin not in bigfile");
    std::string error;
    ui = loadUiResources(*archives, &error);
    if (!ui) throw std::runtime_error("menu art: " + error);
    front.maps.emplace(*archives);
    front.models.emplace(*archives);
}

void GameProgram::makeWorld() {
    start.unitName = startUnitName(options);
    if (!options.cine.empty()) start.unitName = cinematicUnit(*archives, options.cine);
    start.spawn = spawnOf(options);
    const std::shared_ptr<const formats::ObjectNames> objectNames = game::loadObjectNames(*archives);
    anims = std::make_unique<game::AnimLibrary>(
        game::loadAnimLibrary(*archives, "vessra", objectNames ? *objectNames : formats::ObjectNames{}));
    const vrx::BigfileSet* set = archives.get();
    world = game::makeWorld([set](const std::string& unit) { return game::loadUnit(*set, unit); }, start.unitName,
                            *anims, start.spawn.value_or(game::Spawn{}));
    world->enemies().readTypesFrom(set);
    world->setClipLibrary(anims.get()); // hosted objects and vaults add their player clips
    if (options.syncLoads) return;
    world->applyUnitTransitions(true);
    std::shared_ptr<StreamedScene::Decoded> decoded = scene.state.streamed.decoded;
    const std::atomic<int>* kind = &rendererKind;
    world->units().setStreamer(std::make_shared<game::UnitStreamer>(
        [set, kind, decoded](const std::string& unit) { return loadStreamedUnit(*set, *kind, decoded, unit); }));
}

void GameProgram::setUpWorld() {
    game::World& w = *world;
    w.cameras().setBaseFov(options.fov);
    w.switches().setTrainingText(options.trainingText); // the settings code keeps it in step from here on
    w.script().loadPlayerScript(archives.get());
    if (!options.reportObjects.empty())
        w.script().setCallListener([this](int caller, int callee, short number) {
            calls.observe(options.reportObjects, caller, callee, number);
        });
    if (const std::optional<std::string> error =
            game::loadFeedbackData(*archives, w.feedback().rumble(), w.feedback().shaker()))
        std::fprintf(stderr, "qz-game: rumble / camera shake data: %s\n", error->c_str());
    scene.effects.commandHook = [this](const fx::Command& command, int32_t owner, glm::vec3 position) {
        game::World& world = *this->world;
        PadFeedbackTarget target{
            [&world](int motor, float seconds, float level) { world.feedback().rumble().pulse(motor, seconds, level); },
            world.player().current.position, scene.effects.playerWeaponEffects,
            [&world](std::string_view name, float rate, float strength) {
                world.feedback().rumble().play(name, rate, strength);
            }};
        applyPadCommand(command, owner, position, target);
    };
    w.applyTailoring(tailoringLevels(options.tailoring));
    start.chapter = startChapter(options, start.unitName);
    w.progress().setChapter(start.chapter);
    start.playerIntro = !start.spawn && !w.units().loaded().empty() && w.units().currentUnit().start && w.units().currentUnit().start->given;
    w.setOwnedItems(chapterGear(start.chapter));
    w.resetLoadout(start.chapter, 0, false);
    if (queuesChapterStart(options)) w.queueChapterStartEvent(start.chapter);
    if (!options.load.empty() && !save::loadFromSlot(w, options.load)) throw StartExit{1};
}

void GameProgram::loadModels() {
    game::World& w = *world;
    StreamedScene& streamed = scene.state.streamed;
    std::vector<std::string>& warnings = scene.state.loadWarnings;
    // A starting save has already put the player's pose, hair and animation
    // layers back; the outfit model poses him afresh, so they are put back
    // again over it (else a loaded game starts from the rest pose).
    const nlohmann::json loadedPose = options.load.empty() ? nlohmann::json() : w.saveRuntime();
    if (loadOutfitModel(streamed, *archives, w, *anims, warnings) && !loadedPose.is_null())
        (void)w.loadRuntime(loadedPose);
    for (int row = 0; row < game::kWeaponCount; ++row) {
        scene::SceneData model =
            loadObjectScene(*archives, std::string(game::kWeaponList[size_t(row)].objectName), warnings);
        if (model.meshes.empty()) continue;
        for (scene::Texture& t : model.textures) streamed.weapons.textures.push_back(std::move(t));
        for (scene::Material& m : model.materials) streamed.weapons.materials.push_back(std::move(m));
        const int copies = row < 2 ? 2 : 1; // the two handguns, one in each hand
        for (int copy = 0; copy < copies; ++copy) {
            streamed.weapons.meshes.push_back(model.meshes.front());
            streamed.weaponMounts.push_back({row, copy});
        }
    }
    game::placeTargets(w, options.targets, scene.targets);
    if (options.weapon && *options.weapon >= 0 && *options.weapon < game::kWeaponCount) {
        const int weapon = *options.weapon;
        // The start ammunition of the world's ammunition level (the second
        // of its five levels; a starting save may have set them).
        const int level = std::clamp(w.combat().health().tailoring[1], 0, 2);
        w.giveWeapon(weapon, w.weaponTuning()[size_t(weapon)].startReserve[size_t(level)]);
    }
}

void GameProgram::buildFirstScene() {
    game::World& w = *world;
    std::vector<std::string>& warnings = scene.state.loadWarnings;
    scene.gear.load(*archives, scene.state.streamed, warnings);
    scene.effects.runtime_.setEnabled(options.resolvedGraphics.effects);
    scene.effects.loadUnits(*archives, w, warnings);
    // Effect sounds reach game sound once it runs (never without audio).
    scene.effects.installHooks(
        [this](const fx::ObjectFx& fx, const fx::Event& event, glm::vec3 position, unsigned char sub) {
            if (sound.effectSounds) sound.effectSounds->eventSound(fx, event, position, sub);
        },
        [this](const fx::ObjectFx& fx, unsigned char slot, unsigned char operation, int owner, glm::vec3 position,
               unsigned char sub) {
            if (sound.effectSounds) sound.effectSounds->slotSound(fx, slot, operation, owner, position, sub);
        },
        [this](int owner) {
            if (sound.effectSounds) sound.effectSounds->ownerRemoved(owner);
        });
    scene.fixtureLights = scene.effects.sceneLights();
    scene.state.scene = buildWorldScene(scene.state.streamed, *archives, w, scene.state.playerMeshes,
                                        scene.state.enemies, warnings, scene.state.scene,
                                        scene.effects.effectTextures().data(), scene.effects.effectTextures().size());
    for (std::string& m : w.outbox().takeMessages()) warnings.push_back(std::move(m));
}

} // namespace qz::app
