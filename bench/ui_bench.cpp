// The front end's text and atlas work. Word wrap by width of a paragraph of
// 1,000 and 10,000 characters against one measureText of the same text (the
// floor: measuring every candidate line from its start would cost the square
// of the line length); UI atlas packing of a set of decoded textures against
// a plain copy of the same pixels into one buffer (both start from a copy of
// the texture list).
#include "ui/AtlasPacking.h"
#include "ui/OverlayBatch.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace qz::app;

/// A font of ASCII glyphs 3 to 7 texels wide on one page, as the game's.
const UiResources& textResources() {
    static const UiResources r = [] {
        UiResources out;
        out.atlas.height = 128;
        out.sprites[1] = SpriteRect{0, 0, 128 / 2048.0f, 72 / 128.0f, 128, 72};
        out.font.page0Texture = out.font.page1Texture = 1;
        out.font.cellHeight = 12;
        out.font.extraAdvance = 1;
        out.font.scaleX = out.font.scaleY = 0.75f;
        for (uint32_t c = 32; c < 127; ++c)
            out.font.glyphs[c] = Glyph{uint8_t(3 + c % 5), uint16_t(c % 16 * 8), uint16_t((c / 16 - 2) * 12), 0};
        return out;
    }();
    return r;
}

/// A paragraph of `length` characters: words of 2 to 9 letters.
std::string paragraph(size_t length) {
    std::mt19937 random(7);
    std::string text;
    while (text.size() < length) {
        if (!text.empty()) text += ' ';
        const size_t word = 2 + random() % 8;
        for (size_t i = 0; i < word; ++i) text += char('a' + random() % 26);
    }
    text.resize(length);
    return text;
}

void BM_WrapText(benchmark::State& state) {
    const std::string text = paragraph(size_t(state.range(0)));
    const OverlayBatch batch{1280, 720, &textResources(), nullptr, {}};
    for (auto _ : state) {
        std::vector<std::string> lines = batch.wrapText(text, 540.0f, 0.66f);
        benchmark::DoNotOptimize(lines.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_WrapText)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_WrapText_baseline(benchmark::State& state) {
    const std::string text = paragraph(size_t(state.range(0)));
    const OverlayBatch batch{1280, 720, &textResources(), nullptr, {}};
    for (auto _ : state) {
        float width = batch.measureText(text, 0.66f);
        benchmark::DoNotOptimize(width);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_WrapText_baseline)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

/// About the game's UI art: many small icons, some menu frames, a few
/// wide pictures; about 13 MB of pixels in all.
const std::vector<qz::scene::DecodedTexture>& uiTextures() {
    static const std::vector<qz::scene::DecodedTexture> textures = [] {
        std::mt19937 random(3);
        std::vector<qz::scene::DecodedTexture> out;
        for (uint32_t id = 0; id < 400; ++id) {
            const uint32_t kind = random() % 20;
            const uint32_t w = kind == 0 ? 512 + random() % 512 : kind < 5 ? 64 + random() % 192 : 8 + random() % 56;
            const uint32_t h = kind == 0 ? 64 + random() % 128 : kind < 5 ? 32 + random() % 96 : 8 + random() % 56;
            qz::scene::DecodedTexture t{id, w, h, std::vector<uint8_t>(size_t(w) * h * 4)};
            for (size_t i = 0; i < t.rgba.size(); ++i) t.rgba[i] = uint8_t(i * 31 + id);
            out.push_back(std::move(t));
        }
        return out;
    }();
    return textures;
}

void BM_UiAtlasPack(benchmark::State& state) {
    const std::vector<qz::scene::DecodedTexture>& textures = uiTextures();
    for (auto _ : state) {
        std::optional<PackedAtlas> packed = packUiAtlas(textures, nullptr);
        benchmark::DoNotOptimize(packed->atlas.pixels.data());
    }
}
BENCHMARK(BM_UiAtlasPack)->Unit(benchmark::kMillisecond);

void BM_UiAtlasPack_baseline(benchmark::State& state) {
    const std::vector<qz::scene::DecodedTexture>& textures = uiTextures();
    size_t total = 0;
    for (const auto& t : textures) total += t.rgba.size();
    for (auto _ : state) {
        std::vector<qz::scene::DecodedTexture> list = textures;
        std::vector<uint8_t> pixels(total);
        size_t at = 0;
        for (const auto& t : list) {
            std::memcpy(pixels.data() + at, t.rgba.data(), t.rgba.size());
            at += t.rgba.size();
        }
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(BM_UiAtlasPack_baseline)->Unit(benchmark::kMillisecond);

} // namespace
