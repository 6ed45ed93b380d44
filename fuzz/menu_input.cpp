// Random menu inputs over every screen, with random slot lists, weapon,
// item, binding and extras lists and option values, each input followed by
// a draw: nothing crashes, the cursor stays within the rows (or -1 where a
// screen starts with none), and every vertex is finite.

#include "ByteReader.h"
#include "Check.h"
#include "app/menu/Menu.h"
#include "formats/text/LocalText.h"
#include "ui/OverlayBatch.h"
#include "ui/UiResources.h"

#include <cmath>
#include <string>

namespace {

using namespace qz::app;

UiResources makeArt() {
    UiResources r;
    r.atlas.width = 2048;
    r.atlas.height = 1024;
    for (uint32_t id = 1; id < 720; ++id)
        r.sprites[id] = SpriteRect{0.0f, 0.0f, 16.0f / 2048.0f, 16.0f / 1024.0f, 16, 16};
    r.font.page0Texture = 1;
    r.font.cellHeight = 12;
    r.font.scaleX = r.font.scaleY = 0.5f;
    for (char32_t c = 32; c < 127; ++c) r.font.glyphs[c] = Glyph{6, 0, 0, 0};
    return r;
}

const UiResources kArt = makeArt();
const qz::formats::LocalText kText{};

qz::save::SlotInfo slot(qz::fuzz::ByteReader& in, int i) {
    qz::save::SlotInfo s;
    const uint8_t kind = in.next<uint8_t>();
    s.name = kind % 5 == 0 ? "autosave" : "savegame-" + std::to_string(i);
    s.autosave = s.name == "autosave";
    s.label = kind & 8 ? std::string(size_t(in.next<uint8_t>()), 'W') : std::string();
    s.chapterText = in.next<int16_t>();
    s.levelText = in.next<int16_t>();
    return s;
}

/// The cursor is a row of the top screen, or -1 on the screens that allow
/// no selection.
bool cursorFits(const Menu& menu) {
    if (!menu.open()) return true;
    const MenuScreen top = menu.top();
    const size_t n = menu.rows(top).size();
    if (n == 0) return true;
    if (menu.cursor_ == -1)
        return top == screen::kLoadGame || top == screen::kSaveGame || top == screen::kExtras;
    if (top == screen::kBindingList) return menu.cursor_ >= 0 && size_t(menu.cursor_) <= n;
    return menu.cursor_ >= 0 && size_t(menu.cursor_) < n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qz::fuzz::ByteReader in(data, size);
    Menu menu;
    ExtrasLists extras;
    for (auto& list : extras) {
        const int n = in.next<uint8_t>() % 12;
        for (int i = 0; i < n; ++i)
            list.push_back({in.next<int16_t>(), int32_t(in.next<int8_t>()), "p", in.next<uint8_t>() & 1 ? "m" : ""});
    }
    if (in.next<uint8_t>() & 1) menu.extras_ = &extras;
    const int slots = in.next<uint8_t>() % 14;
    for (int i = 0; i < slots; ++i) menu.slots_.push_back(slot(in, i));
    const int weapons = in.next<uint8_t>() % 6;
    for (int i = 0; i < weapons; ++i) menu.weapons_.push_back({in.next<int8_t>(), in.next<int16_t>(), 0, 0, false, ""});
    for (auto& list : menu.collectibles_) {
        list.resize(in.next<uint8_t>() % 5);
        for (PdaItemRow& item : list) item.spriteId = in.next<uint8_t>() & 1 ? 706 : 0;
    }
    for (int32_t& stat : menu.pdaStats_) stat = in.next<int8_t>();
    menu.bindingRows_.resize(in.next<uint8_t>() % 40);
    menu.languages_.resize(in.next<uint8_t>() % 11, "L");
    menu.stickLayouts_ = {"DEFAULT", "SOUTHPAW"};
    menu.journalCount_ = in.next<uint8_t>() % 50;
    const uint8_t flags = in.next<uint8_t>();
    menu.gameFinished_ = flags & 1;
    menu.treasureHunt_ = flags & 2;
    menu.hasMap_ = flags & 4;
    menu.options_.rtAvailable = flags & 8;
    menu.options_.fsrAvailable = flags & 16;
    menu.options_.preset = in.next<int8_t>();
    menu.options_.rt = in.next<int8_t>();
    menu.options_.fov = in.next<int16_t>();
    menu.options_.resolutions.resize(in.next<uint8_t>() % 4, WindowSize{1280, 720});
    menu.options_.resolution = in.next<int8_t>();
    menu.profile_.chapters = in.next<int32_t>();
    menu.profile_.finished = flags & 32;
    menu.push(flags & 64 ? screen::kPauseMenu : screen::kMainMenu);
    const uint8_t jump = in.next<uint8_t>();
    if (jump & 0x80) menu.push(MenuScreen(jump % 32 == 0 ? 1 : jump % 32));

    OverlayBatch batch;
    batch.width = 1 + in.next<uint8_t>() * 8;
    batch.height = 1 + in.next<uint8_t>() * 4;
    batch.resources = &kArt;
    for (int step = 0; step < 200 && step < int(size); ++step) {
        const uint8_t b = in.next<uint8_t>();
        if (b >= 0xF8) menu.capturing_ = false;
        menu.handleInput(MenuInput(b % 8));
        menu.animate(float(b % 5) * 0.01f);
        qz::fuzz::checkThat(cursorFits(menu), "the cursor is a row of the top screen");
        batch.vertices.clear();
        menu.draw(batch, kText);
        for (const OverlayVertex& v : batch.vertices)
            qz::fuzz::checkThat(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.u) && std::isfinite(v.v),
                                "finite vertices");
        if (!menu.open()) menu.push(screen::kMainMenu);
    }
    return 0;
}
