// Menu::draw of the two heaviest menu screens, each as a share of a 60 Hz
// frame (16.7 ms): the bindings list (35 rows, fifteen shown, with their
// labels) and the load screen's slot ring over its compact parent ring with
// the slot panel (eight slots, the cursor on a slot).
#include "app/menu/Menu.h"
#include "formats/text/LocalText.h"
#include "support/archive/LocalText.h"
#include "ui/OverlayBatch.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace qz::app;

const UiResources& menuArt() {
    static const UiResources r = [] {
        UiResources out;
        out.atlas.width = 2048;
        out.atlas.height = 1024;
        for (uint32_t id = 1; id < 720; ++id) {
            const float x = float(id % 64) * 16.0f, y = float(id / 64) * 16.0f;
            out.sprites[id] = SpriteRect{x / 2048.0f, y / 1024.0f, (x + 16.0f) / 2048.0f, (y + 16.0f) / 1024.0f, 16, 16};
        }
        out.font.page0Texture = 1;
        out.font.cellHeight = 12;
        out.font.extraAdvance = 1;
        out.font.scaleX = out.font.scaleY = 0.75f;
        for (uint32_t c = 32; c < 127; ++c) out.font.glyphs[c] = Glyph{uint8_t(3 + c % 5), 0, 0, 0};
        return out;
    }();
    return r;
}

const qz::formats::LocalText& menuText() {
    static const qz::formats::LocalText text = [] {
        qz::testkit::LocalsFile file;
        file.strings.resize(1300);
        for (size_t i = 0; i < file.strings.size(); ++i) file.strings[i] = "CAPTION " + std::to_string(i);
        return qz::formats::parseLocalText(qz::testkit::writeLocals(file));
    }();
    return text;
}

void drawLoop(benchmark::State& state, const Menu& menu) {
    OverlayBatch batch;
    batch.width = 1920;
    batch.height = 1080;
    batch.resources = &menuArt();
    for (auto _ : state) {
        batch.vertices.clear();
        menu.draw(batch, menuText());
        benchmark::DoNotOptimize(batch.vertices.data());
    }
    state.counters["vertices"] = double(batch.vertices.size());
    state.counters["frame_%"] = benchmark::Counter(1.0 / 6000.0, benchmark::Counter::kIsIterationInvariantRate |
                                                                     benchmark::Counter::kInvert);
}

void BM_MenuDrawBindings(benchmark::State& state) {
    Menu menu;
    for (int i = 0; i < 35; ++i)
        menu.bindingRows_.push_back({int16_t(1038 + i), "", "Left Shift/Pad leftshoulder", "forward"});
    menu.push(screen::kPauseMenu);
    menu.push(screen::kGameOptions);
    menu.push(screen::kControls);
    menu.push(screen::kBindingList);
    menu.cursor_ = 20;
    menu.scroll_ = 6;
    drawLoop(state, menu);
}
BENCHMARK(BM_MenuDrawBindings);

void BM_MenuDrawSlotRing(benchmark::State& state) {
    Menu menu;
    for (int i = 0; i < 8; ++i)
        menu.slots_.push_back({"savegame-" + std::to_string(i + 1), "Savegame " + std::to_string(i + 1), 52, 49,
                               "12:00:00", "01-01-2026", false});
    menu.push(screen::kPauseMenu);
    menu.cursor_ = 3;
    menu.push(screen::kLoadGame);
    menu.cursor_ = 2;
    menu.labelFade_ = 1.0f;
    menu.ringGlow_ = {0.0f, 0.2f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    drawLoop(state, menu);
}
BENCHMARK(BM_MenuDrawSlotRing);

} // namespace
