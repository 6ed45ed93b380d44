#include "app/game/MenuActions.h"

#include "audio/Mixer.h"
#include "audio/SoundTable.h"
#include "game/world/World.h"
#include "input/ControlSettings.h"
#include "input/InputName.h"
#include "save/SaveFile.h"
#include "save/SaveStorage.h"
#include "game/combat/WeaponList.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <string>

namespace qz::app {
namespace {

constexpr uint32_t kSoundMove = 214;
constexpr uint32_t kSoundBack = 217;
constexpr uint32_t kSoundScreen = 243;
constexpr uint32_t kSoundStepRight = 247;
constexpr uint32_t kSoundStepLeft = 248;
constexpr double kNoticeSeconds = 2.0;

std::string weaponName(int32_t weapon) {
    return weapon >= 0 && size_t(weapon) < game::kWeaponList.size() ? std::string(game::kWeaponList[size_t(weapon)].shortName)
                                                                     : std::to_string(weapon);
}

/// The option state whose change makes the value sound.
struct SoundSnapshot {
    int32_t music, sfx, cinematic, brightness;
    OptionChoices options;
    bool reticles, helperButtons, trainingText, invertY, subtitles;
    int32_t language, difficulty;
    std::array<int32_t, 4> tailoring;

    friend bool operator==(const SoundSnapshot&, const SoundSnapshot&) = default;
};

SoundSnapshot soundSnapshot(const Menu& m) {
    return {m.musicVolume_,   m.sfxVolume_,    m.cinematicVolume_, m.brightness_, m.options_,
            m.reticles_,      m.helperButtons_, m.trainingText_,   m.invertY_,    m.subtitles_,
            m.language_,      m.difficulty_,   m.tailoring_};
}

std::string tickLine(const game::World& world, const std::string& what) {
    return "qz-game: tick " + std::to_string(world.ticks()) + " " + what + "\n";
}

void call(const std::function<void()>& f) {
    if (f) f();
}

void notice(MenuActionContext& c, int textId) {
    if (c.showNotice) c.showNotice(textId, kNoticeSeconds);
}

void refreshSlots(MenuActionContext& c) {
    c.menu.slots_ = c.listSlots ? c.listSlots() : std::vector<save::SlotInfo>{};
}

/// Continue and Load: the loading screen, the audio reset, the load, and
/// the chapter and autosave memories taken from what was loaded.
void loadSlot(MenuActionContext& c, const std::string& slot, const std::string& reason) {
    if (c.showLoadingScreen) c.showLoadingScreen(c.chapterOfSlot ? c.chapterOfSlot(slot) : 0);
    if (c.setTitleMusic) c.setTitleMusic(false, "game starts");
    if (c.resetAudio) c.resetAudio(reason);
    const bool loaded = c.loadFromSlot && c.loadFromSlot(slot);
    if (loaded) {
        if (c.sounds != nullptr && c.resumeSavedMusic) c.resumeSavedMusic(reason);
    } else {
        notice(c, 3);
    }
    const game::World& w = *c.world;
    c.lastChapter = w.progress().chapter();
    AutosaveKey key{w.progress().chapter(), false, {}, 0, w.progress().autosaveCount()};
    if (w.progress().restart()) {
        key.checkpoint = true;
        key.checkpointName = w.progress().restart()->unit;
        key.checkpointNumber = w.progress().restart()->intro;
    }
    c.autosaveKey = key;
}

void newGame(MenuActionContext& c) {
    if (c.log) c.log("qz-game: new game\n");
    if (!c.noMovies && c.playMovieFromMenu) c.playMovieFromMenu("explode.bik");
    c.world->progress().setTreasureHunt(false);
    if (c.startGame) c.startGame(0, false, 0, false);
}

void continueGame(MenuActionContext& c) {
    const std::vector<save::SlotInfo>& slots = c.menu.slots_;
    if (slots.empty()) return newGame(c);
    const auto autosave = std::find_if(slots.begin(), slots.end(), [](const save::SlotInfo& s) { return s.autosave; });
    loadSlot(c, autosave != slots.end() ? autosave->name : slots.front().name, "continue");
}

void saveGame(MenuActionContext& c) {
    const std::string name = c.menu.selectedName_.empty() ? newSaveName(c.menu.slots_) : c.menu.selectedName_;
    notice(c, c.saveToSlot && c.saveToSlot(name) ? 18 : 5);
    refreshSlots(c);
}

void deleteSave(MenuActionContext& c) {
    // The slot and its backup go together: a ".bak" left behind would
    // bring the deleted game back on the next load of that name.
    bool removed = false;
    try {
        const std::filesystem::path file = save::slotPath(c.menu.selectedName_, c.savesDir);
        std::error_code ec;
        removed = std::filesystem::exists(file, ec);
        save::removeSlot(c.menu.selectedName_, c.savesDir);
    } catch (const std::exception& e) {
        removed = false;
        if (c.log) c.log(std::string("qz-game: delete save: ") + e.what() + "\n");
    }
    notice(c, removed ? 11 : 9);
    refreshSlots(c);
}

void quitToMenu(MenuActionContext& c) {
    if (c.resetAudio) c.resetAudio("quit to menu");
    c.menu.clear();
    refreshSlots(c);
    c.menu.push(screen::kMainMenu);
    call(c.startMenuMovie);
    if (c.setTitleMusic) c.setTitleMusic(true, "main menu");
    c.lastChapter = -2;
}

void equipWeapon(MenuActionContext& c) {
    c.world->combat().chooseSecondary(c.menu.weaponChoice_);
    call(c.refreshPda);
    if (c.log) c.log(tickLine(*c.world, "equip " + weaponName(c.world->combat().state().secondary)));
}

void treasureHunt(MenuActionContext& c) {
    game::World& w = *c.world;
    try {
        const save::SaveRecord record = save::readSaveWithBackup(save::slotPath("autosave", c.savesDir));
        w.progress().adoptFinds(record.collected, record.found);
    } catch (const std::exception& e) {
        if (c.log) c.log(std::string("qz-game: treasure hunt without the autosave: ") + e.what() + "\n");
        w.progress().forgetFinds();
    }
    w.progress().setTreasureHunt(true);
    if (c.startGame) c.startGame(1, true, 0, false);
}

void wearOutfit(MenuActionContext& c) {
    game::World& w = *c.world;
    w.appearance().chooseOutfit(c.menu.outfit_);
    save::Profile profile = c.menu.profile_;
    profile.outfit = c.menu.outfit_;
    if (c.setProfile) c.setProfile(profile);
}

bool keyboardOrMouse(InputKind kind) { return kind == InputKind::Key || kind == InputKind::MouseButton; }

void clearBinding(MenuActionContext& c) {
    const int32_t row = c.menu.cursor_;
    if (row < 0 || size_t(row) >= c.menu.bindingRows_.size()) return;
    const std::string& action = c.menu.bindingRows_[size_t(row)].action;
    if (action.starts_with("menu_")) return;
    std::vector<std::string>& list = c.controls.bindings.at(action);
    std::erase_if(list, [&](const std::string& name) {
        const auto parsed = parseInputName(name);
        return !parsed || keyboardOrMouse(parsed->kind) != c.labelGamepad;
    });
    call(c.applySettings);
    call(c.refreshBindingLabels);
}

void defaultControls(MenuActionContext& c) {
    c.controls = ControlSettings();
    call(c.syncOptionsMenu);
    call(c.applySettings);
    call(c.refreshBindingLabels);
}

void playMovie(MenuActionContext& c) {
    if (!c.noMovies && c.playMovieFromMenu) c.playMovieFromMenu(c.menu.selectedName_);
    if (c.menu.screens_.empty() || c.menu.screens_.front() != screen::kMainMenu) quitToMenu(c);
}

void carryOut(MenuActionContext& c, MenuAction action) {
    game::World& w = *c.world;
    switch (action) {
    case MenuAction::None: return;
    case MenuAction::Continue: continueGame(c); break;
    case MenuAction::NewGame: newGame(c); break;
    case MenuAction::Resume: break;
    case MenuAction::Save: saveGame(c); break;
    case MenuAction::Load: loadSlot(c, c.menu.selectedName_, "load"); break;
    case MenuAction::DeleteSave: deleteSave(c); break;
    case MenuAction::QuitToMenu: quitToMenu(c); break;
    case MenuAction::QuitGame: c.running = false; break;
    case MenuAction::Hint:
    case MenuAction::Answer:
        if (c.sounds != nullptr && c.playHelpHint) c.playHelpHint(action == MenuAction::Hint ? 0 : 1);
        break;
    case MenuAction::EquipWeapon: equipWeapon(c); break;
    case MenuAction::RecentreMap:
        c.mapPose = mapCameraPose({w.player().current.position.x, w.player().current.position.y},
                                  w.player().current.position.z, w.player().current.yaw);
        break;
    case MenuAction::TreasureHunt: treasureHunt(c); break;
    case MenuAction::StartChapter:
        if (c.startGame)
            c.startGame(c.menu.chapterChoice_, true, c.menu.startWeapon_, c.menu.startWeapon_ >= 0);
        break;
    case MenuAction::PlayMovie: playMovie(c); break;
    case MenuAction::WearOutfit: wearOutfit(c); break;
    case MenuAction::Rebind: break;
    case MenuAction::ClearBinding: clearBinding(c); break;
    case MenuAction::DefaultControls: defaultControls(c); break;
    }
    if (c.log) c.log(tickLine(*c.world, "menu action " + std::to_string(int(action))));
}

} // namespace

CameraPose mapCameraPose(glm::vec2 focus, float z, float heading) {
    const float yaw = std::atan2(-std::cos(heading), std::sin(heading));
    const float s = std::sin(yaw), c = std::cos(yaw);
    CameraPose pose;
    pose.x = (focus.x + 0.0f) - c * 0.90630776f * 2200.0f;
    pose.y = (focus.y + 0.0f) - s * 0.90630776f * 2200.0f;
    pose.z = (z + 300.0f) + 929.7602f;
    pose.yaw = yaw;
    pose.pitch = -0.43633232f;
    return pose;
}

std::string newSaveName(const std::vector<save::SlotInfo>& slots) {
    for (int n = 1;; ++n)
        if (std::none_of(slots.begin(), slots.end(), isNumberedSlot{n})) return "savegame-" + std::to_string(n);
}

void playMenuSound(MenuActionContext& c, uint32_t dtp) {
    if (c.sounds == nullptr || c.mixer == nullptr) return;
    const audio::SoundNode* node = c.sounds->find(dtp);
    if (node == nullptr || node->kind != audio::SoundNode::Assignment || node->children.empty() ||
        node->children.front().kind != audio::SoundNode::Wave) {
        if (c.log) c.log("qz-game: menu sound DTP " + std::to_string(dtp) + ": not an Assignment -> Wave\n");
        return;
    }
    const uint32_t wave = node->children.front().soundId;
    audio::VoiceParams params;
    params.volume = node->volume;
    params.pitch = 1.0f;
    params.minDistance = 1.0f;
    params.maxDistance = 10000.0f;
    const int voice = c.mixer->playSound(wave, params);
    if (c.log)
        c.log("qz-game: menu sound DTP " + std::to_string(dtp) + " wave " + std::to_string(wave) +
              (voice == 0 ? " (silent)" : "") + "\n");
}

void runMenuAction(MenuActionContext& c, MenuInput input) {
    Menu& m = c.menu;
    const MenuScreen top = m.top();
    const int32_t cursor = m.cursor_;
    const int32_t difficulty = m.difficulty_;
    const std::array<int32_t, 4> tailoring = m.tailoring_;
    const SoundSnapshot before = soundSnapshot(m);

    const MenuAction action = m.handleInput(input);

    if (c.sounds != nullptr) {
        if (action != MenuAction::None || m.top() != top)
            playMenuSound(c, input == MenuInput::Back ? kSoundBack : kSoundScreen);
        else if (soundSnapshot(m) != before)
            playMenuSound(c, input == MenuInput::Left ? kSoundStepLeft : kSoundStepRight);
        else if (m.cursor_ != cursor)
            playMenuSound(c, kSoundMove);
    }

    call(c.applySettings);
    if (c.textChanged || c.controlsChanged) {
        c.textChanged = c.controlsChanged = false;
        call(c.refreshBindingLabels);
    }

    game::World& w = *c.world;
    if (action == MenuAction::NewGame || m.difficulty_ != difficulty) {
        const int32_t d = m.difficulty_;
        w.applyTailoring({d, d, d, d, d});
        c.tailoring = {d, d, d, d};
        call(c.applySettings);
    } else if (m.tailoring_ != tailoring) {
        w.applyTailoring({m.tailoring_[0], m.tailoring_[1], m.tailoring_[2], m.tailoring_[3], w.combat().health().tailoring[4]});
        c.tailoring = m.tailoring_;
        call(c.applySettings);
    }

    carryOut(c, action);

    const game::World& now = *c.world;
    for (size_t i = 0; i < 4; ++i) m.tailoring_[i] = now.combat().health().tailoring[i];
    const auto& t = m.tailoring_;
    if (t[0] == t[1] && t[1] == t[2] && t[2] == t[3] && t[0] >= 0) m.difficulty_ = t[0];
}

} // namespace qz::app
