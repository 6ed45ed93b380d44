// The sample install's string tables hold every text the front end looks
// up. Each menu screen the player can reach, and each loading screen, is
// drawn twice: with the table as the sample writes it and with a table in
// which every entry the sample leaves out (past its end or empty) holds a
// marker. The two drawings agree only when nothing drawn was missing; a
// missing entry would show "ERROR OUT OF TABLE RANGE" or nothing at all.
#include "app/frame/StatusLines.h"
#include "app/front/HudUpdate.h"
#include "app/front/PdaContents.h"
#include "app/menu/Menu.h"
#include "formats/BankList.h"
#include "formats/text/LocalText.h"
#include "game/world/World.h"
#include "game/world/unit/Chapters.h"
#include "save/SlotListing.h"
#include "settings/BindingLabels.h"
#include "settings/InputLabels.h"
#include "settings/Options.h"
#include "support/archive/Archive.h"
#include "support/archive/LocalText.h"
#include "support/sample/SampleBedroom.h"
#include "support/sample/SampleInstall.h"
#include "support/sample/SampleSave.h"
#include "ui/LoadingScreen.h"
#include "ui/OverlayBatch.h"
#include "ui/UiResources.h"
#include "vrx/BigfileSet.h"
#include "vrx/Drm.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace qz::app {
namespace {

constexpr std::string_view kOutOfRange = "ERROR OUT OF TABLE RANGE";
/// Past the highest entry any lookup names.
constexpr int kFilledCount = 6000;

/// The sample install, written once for the suite.
class SampleTexts : public testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new testkit::TempDir;
        testkit::writeInstall(dir_->path() / "game", testkit::makeSampleInstall());
        testkit::writeSampleSave(dir_->path() / "saves");
        std::string error;
        resources_ = new std::optional<UiResources>(loadUiResources(vrx::BigfileSet(game(), 1u), &error));
        if (!*resources_) throw std::runtime_error("the sample's UI art does not load: " + error);
    }
    static void TearDownTestSuite() {
        delete resources_;
        resources_ = nullptr;
        delete dir_;
        dir_ = nullptr;
    }
    /// The sample's font and sprites.
    static const UiResources& resources() { return **resources_; }
    static std::filesystem::path game() { return dir_->path() / "game"; }

    /// The sample's table of `language`.
    static formats::LocalText sampleText(unsigned language) {
        std::optional<formats::LocalText> text = formats::loadLocalText(game(), language);
        if (!text) throw std::runtime_error("no sample text for language " + std::to_string(language));
        return std::move(*text);
    }

    /// The entries `text` lacks (empty or past its end) below kFilledCount.
    static std::vector<int> lacking(const formats::LocalText& text) {
        std::vector<int> out;
        for (int i = 0; i < kFilledCount; ++i)
            if (const std::string_view s = text.get(i); s.empty() || s == kOutOfRange) out.push_back(i);
        return out;
    }

    /// `text` with the entries `fill` filled with a marker naming each; the
    /// others give what `text` gives (kOutOfRange past its end).
    static formats::LocalText filled(const formats::LocalText& text, const std::vector<int>& fill) {
        testkit::LocalsFile file;
        file.header = text.header;
        file.strings.resize(kFilledCount);
        for (int i = 0; i < kFilledCount; ++i)
            if (const std::string_view s = text.get(i); !s.empty()) file.strings[size_t(i)] = s;
        for (const int i : fill) file.strings[size_t(i)] = "#" + std::to_string(i) + " IS MISSING";
        return formats::parseLocalText(testkit::writeLocals(file));
    }

    static testkit::TempDir* dir_;
    static std::optional<UiResources>* resources_;
};

testkit::TempDir* SampleTexts::dir_ = nullptr;
std::optional<UiResources>* SampleTexts::resources_ = nullptr;

using Vertices = std::vector<OverlayVertex>;

bool same(const Vertices& a, const Vertices& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) {
               return x.x == y.x && x.y == y.y && x.u == y.u && x.v == y.v && x.colour == y.colour;
           });
}

/// A table with the given entries filled.
using Fill = std::function<formats::LocalText(const std::vector<int>&)>;

/// The entries of `candidates` (entries the drawn table lacks) that `draw`
/// looks up, with `plain` its drawing from that table: filling a part of
/// them changes the drawing exactly when one of that part is looked up, so
/// halving finds each.
template <typename Draw>
std::vector<int> lookedUp(const Draw& draw, const std::vector<int>& candidates, const Vertices& plain, const Fill& fill) {
    if (candidates.empty() || same(draw(fill(candidates)), plain)) return {};
    if (candidates.size() == 1) return candidates;
    const auto middle = candidates.begin() + std::ptrdiff_t(candidates.size() / 2);
    std::vector<int> found = lookedUp(draw, {candidates.begin(), middle}, plain, fill);
    const std::vector<int> second = lookedUp(draw, {middle, candidates.end()}, plain, fill);
    found.insert(found.end(), second.begin(), second.end());
    return found;
}

std::string listed(const std::vector<int>& ids) {
    std::string out;
    for (const int id : ids) out += (out.empty() ? "" : ", ") + std::to_string(id);
    return out;
}

/// The galleries of the sample's general bank: the five lists the extras
/// show, whatever their order.
ExtrasLists sampleExtras(const vrx::BigfileSet& archives) {
    const std::optional<std::vector<uint8_t>> bytes = archives.read(testkit::sample::kGeneralBank);
    if (!bytes) throw std::runtime_error("no general bank");
    const vrx::Drm bank = vrx::parseDrm(*bytes);
    size_t index = 0;
    while (index < bank.sections.size() &&
           !(bank.sections[index].type == vrx::section::kDtpData && bank.sections[index].id == 36))
        ++index;
    const auto pointers = bank.relocations(index);
    ExtrasLists lists;
    const std::pair<unsigned, unsigned> sources[5] = {{6, 28}, {5, 28}, {7, 28}, {4, 28}, {9, 24}};
    for (size_t i = 0; i < 5; ++i)
        for (const formats::BankEntry& e :
             formats::readBankList(bank.sections[index], index, pointers, sources[i].first, sources[i].second))
            lists[i].push_back(ExtrasEntry{int16_t(e.key), e.value, e.name, e.secondName});
    return lists;
}

/// A menu filled as the game fills it from the sample install: the sample's
/// save slots, its galleries, a PDA over a world that owns everything, the
/// journal, the treasure hunt and the bindings screen.
struct SampleMenu {
    SampleMenu(const std::filesystem::path& game, const std::filesystem::path& saves, const formats::LocalText& text)
        : archives(game, 1u), extras(sampleExtras(archives)) {
        world->units().loadedForTest().emplace_back().name = "l4_pool";
        world->combat().grenades() = 2;
        world->setOwnedItems({"g_belt", "g_gauntletleft", "wp_vuzovozivu"});
        lookUp(menu, text);
        menu.slots_ = save::listSlots(saves);
        menu.extras_ = &extras;
        menu.journalCount_ = 7;
        menu.treasureHunt_ = true;
        menu.languages_ = {"English", "Francais"};
        menu.stickLayouts_ = {"DEFAULT", "SOUTHPAW"};
        menu.padName_ = "PAD";
    }

    /// Makes the copies the menu keeps of looked-up texts (the PDA's
    /// chapter figures, the bindings screen's values) again from `text`.
    void lookUp(Menu& m, const formats::LocalText& text) const {
        refreshPda(m, *world, nullptr, text);
        m.hasMap_ = true; // the map view draws its frame without the map
        ButtonLabels labels;
        refreshBindingLabels(labels, m.bindingRows_, Options(), false, text);
    }

    vrx::BigfileSet archives;
    ExtrasLists extras;
    std::unique_ptr<game::World> world =
        std::make_unique<game::World>(collision::CollisionMesh{}, nullptr, game::Spawn{}, game::PlayerTuning{});
    Menu menu;
};

std::vector<OverlayVertex> drawn(const Menu& menu, const UiResources& resources, const formats::LocalText& text) {
    OverlayBatch batch;
    batch.width = 1280;
    batch.height = 720;
    batch.resources = &resources;
    menu.draw(batch, text);
    return batch.vertices;
}

/// Where a screen was reached: its stack and the values that choose what
/// it shows.
using MenuPlace = std::tuple<std::vector<MenuScreen>, int32_t, int32_t, int16_t, int32_t, int32_t>;

MenuPlace placeOf(const Menu& m) {
    const MenuScreen top = m.top();
    const bool popup = top == screen::kMessage || top == screen::kConfirm;
    const bool extras = top == screen::kExtrasList || top == screen::kExtrasPicture;
    return {m.screens_, m.cursor_, m.scroll_, popup ? m.popupText_ : int16_t(0), extras ? m.extrasCategory_ : 0,
            top == screen::kCollectibleList ? m.collectibleCategory_ : 0};
}

/// Every screen reachable from the main menu, the pause menu and the PDA
/// by choosing rows (Accept and Alt at every cursor, and at each place the
/// Down input reaches, where lists scroll), with the profile locked and
/// unlocked. `check` is called once per place.
template <typename Check>
void everyMenuPlace(const Menu& start, Check check) {
    std::vector<Menu> queue;
    std::set<MenuPlace> seen;
    for (const MenuScreen bottom : {screen::kMainMenu, screen::kPauseMenu, screen::kPda})
        for (const bool unlocked : {false, true}) {
            Menu m = start;
            m.profile_.finished = unlocked;
            m.profile_.treasures = unlocked;
            m.profile_.relics = unlocked;
            m.push(bottom);
            queue.push_back(m);
        }
    const auto visit = [&](const Menu& at) {
        if (!seen.insert(placeOf(at)).second) return;
        check(at);
        for (const MenuInput input : {MenuInput::Accept, MenuInput::Alt}) {
            Menu next = at;
            next.handleInput(input);
            if (next.open() && next.screens_ != at.screens_) queue.push_back(std::move(next));
        }
    };
    while (!queue.empty() && seen.size() < 4000) {
        const Menu m = std::move(queue.back());
        queue.pop_back();
        const int32_t rows = int32_t(m.rows(m.top()).size());
        for (int32_t cursor = -1; cursor < std::max(rows, 1); ++cursor) {
            Menu at = m;
            at.cursor_ = cursor;
            visit(at);
        }
        Menu walked = m;
        for (int32_t step = 0; step <= rows && walked.open(); ++step) {
            walked.handleInput(MenuInput::Down);
            if (walked.open()) visit(walked);
        }
    }
}

TEST_F(SampleTexts, EveryMenuScreenFindsItsTexts) {
    for (const unsigned language : {0u, 1u}) {
        const formats::LocalText text = sampleText(language);
        const std::vector<int> missing = lacking(text);
        const auto fill = [&](const std::vector<int>& ids) { return filled(text, ids); };
        const formats::LocalText full = fill(missing);
        const SampleMenu sample(game(), dir_->path() / "saves", text);
        size_t places = 0;
        std::set<MenuScreen> screens;
        std::set<int> absent;
        std::set<MenuScreen> searched;
        size_t unsearched = 0;
        everyMenuPlace(sample.menu, [&](const Menu& m) {
            ++places;
            screens.insert(m.top());
            const auto draw = [&](const formats::LocalText& t) {
                Menu copy = m;
                sample.lookUp(copy, t);
                return drawn(copy, resources(), t);
            };
            const Vertices plain = draw(text);
            if (same(plain, draw(full))) return;
            // Only the first place of each screen that lacks a text is
            // searched for the entries it lacks; the rest are counted.
            if (!searched.insert(m.top()).second) {
                ++unsearched;
                return;
            }
            std::string stack;
            for (const MenuScreen s : m.screens_) stack += " " + std::to_string(int(s));
            const std::vector<int> used = lookedUp(draw, missing, plain, fill);
            absent.insert(used.begin(), used.end());
            ADD_FAILURE() << "language " << language << ", screens" << stack << ", cursor " << m.cursor_
                          << ", popup text " << m.popupText_ << ", extras category " << m.extrasCategory_
                          << ": entries " << listed(used) << " are missing";
        });
        EXPECT_EQ(unsearched, 0u) << "more places lack texts";
        EXPECT_TRUE(absent.empty()) << "language " << language << " lacks " << listed({absent.begin(), absent.end()});
        // Every screen is reached.
        std::vector<int> reached(screens.begin(), screens.end());
        EXPECT_EQ(screens.size(), 31u) << "language " << language << " reached " << listed(reached);
        EXPECT_GT(places, 200u);
    }
}

TEST_F(SampleTexts, TheLoadingScreensFindTheirTexts) {
    for (const unsigned language : {0u, 1u}) {
        const formats::LocalText text = sampleText(language);
        const formats::LocalText full = filled(text, lacking(text));
        for (int32_t chapter = 0; chapter <= 7; ++chapter) {
            const auto draw = [&](const formats::LocalText& t) {
                OverlayBatch batch;
                batch.width = 1280;
                batch.height = 720;
                batch.resources = &resources();
                drawLoadingScreen(batch, t, chapter);
                return batch.vertices;
            };
            EXPECT_TRUE(same(draw(text), draw(full))) << "chapter " << chapter << ", language " << language;
        }
    }
}

TEST_F(SampleTexts, TheBindingLabelsAndTheStatusTextFindTheirs) {
    // The controls line of the status text names the fire action's mouse
    // button by its localized text (5050) and the key after it.
    const Options options;
    for (unsigned language = 0; language < 13; ++language) {
        const formats::LocalText text = sampleText(language);
        StatusValues v;
        for (size_t i = 0; i < kOverlayControls.size(); ++i)
            v.controlLabels[i] = bindingLabel(options.controls, std::string(kOverlayControls[i].action), false, text);
        const std::vector<std::string> lines = statusLines(v);
        ASSERT_FALSE(lines.empty());
        for (const std::string& line : lines) EXPECT_EQ(line.find(kOutOfRange), std::string::npos) << line;
        const std::string fire = language == 1 ? "Souris gauche/H fire" : "Mouse Left/H fire";
        EXPECT_NE(lines[lines.size() - 2].find(" | " + fire + " | "), std::string::npos) << lines[lines.size() - 2];

        for (const bool gamepad : {false, true}) {
            for (const std::string& label : buttonLabels(options.compiledBindings, gamepad, text).labels)
                EXPECT_EQ(label.find(kOutOfRange), std::string::npos) << "language " << language;
            for (const BindingRow& row : bindingRows(options.controls, gamepad, text)) {
                EXPECT_EQ(row.value.find(kOutOfRange), std::string::npos) << row.label << " " << row.textId;
                if (row.textId != 0) EXPECT_FALSE(text.get(row.textId).empty()) << row.textId;
            }
        }
        // The mouse buttons' and the pad's start and back buttons' words.
        for (const int id : {5050, 5051, 5052, 5071, 5072}) EXPECT_FALSE(text.get(id).empty()) << id;
    }
}

TEST_F(SampleTexts, TheHudNoticesAndTitlesFindTheirs) {
    // The texts the game shows outside the menus' rows, by entry: the
    // notices of loading, saving and deleting a slot (3, 18, 5, 11, 9), the
    // controller's name (7), the interaction prompt (363), the outfit notice
    // (1083), the first chapter's banner (1307), the training popup the
    // bedroom's script raises, the pickup names, the chapter titles and
    // each chapter's level titles of the save slots.
    const std::vector<int> fixed = {3, 5, 7, 9, 11, 18, 363, 1083, 1307, testkit::sample::kBedroomPopupText};
    for (unsigned language = 0; language < 13; ++language) {
        const formats::LocalText text = sampleText(language);
        const formats::LocalText full = filled(text, lacking(text));
        for (const int id : fixed) EXPECT_EQ(text.get(id), full.get(id)) << id << ", language " << language;
        for (const game::ChapterStart& c : game::kChapterStarts)
            EXPECT_EQ(text.get(c.titleIndex), full.get(c.titleIndex)) << c.unit;
        for (int chapter = 0; chapter <= 8; ++chapter)
            for (const char* unit : {"sample_unit", "seafloor", "kraken", "baldrs_tomb", "baldrs", "ship", "norsehall",
                                     "norsehub", "cliff", "mictlan", "pool", "xibalba", "valaskjalf", "yggdrasil",
                                     "monastery"}) {
                save::SaveRecord record;
                record.chapter = chapter;
                record.unit = unit;
                for (const bool hunt : {false, true}) {
                    record.treasureHunt = hunt;
                    const int16_t id = save::levelTextOf(record);
                    EXPECT_EQ(text.get(id), full.get(id)) << "chapter " << chapter << " " << unit;
                }
            }
        const game::World world(collision::CollisionMesh{}, nullptr, game::Spawn{}, game::PlayerTuning{});
        for (uint8_t kind = 0; kind < 3; ++kind) {
            game::UnitData::Reward reward;
            reward.kind = kind;
            EXPECT_EQ(pickupText(reward, world, &text), pickupText(reward, world, &full)) << int(kind);
        }
    }
}

} // namespace
} // namespace qz::app
