// DXT decoding to RGBA8 against libsquish's decoder on the same blocks, made
// by libsquish's encoder from one synthetic image. Both decode on one thread:
// the baseline is libsquish's block decoder (squish::Decompress) in the loop
// that its DecompressImage runs, without the OpenMP spread of that loop over
// every processor, so that the ratio compares decoders rather than the
// machine's processor count.
#include "scene/TextureDecode.h"
#include "scene/model/Texture.h"

#include <benchmark/benchmark.h>
#include <squish.h>

#include <array>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace qz;

constexpr int kSide = 512; ///< texels per side of the benchmark image

int squishFlags(uint8_t format) {
    switch (format) {
    case scene::texture_format::kDxt1: return squish::kDxt1;
    case scene::texture_format::kDxt3: return squish::kDxt3;
    default: return squish::kDxt5;
    }
}

/// Gradients, noise, hard edges and some transparent texels, so that the
/// encoder uses both DXT1 modes and varied alpha.
std::vector<uint8_t> sourceImage() {
    std::mt19937 random(3);
    std::vector<uint8_t> image(size_t(kSide) * kSide * 4);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            uint8_t* t = &image[(size_t(y) * kSide + x) * 4];
            const uint32_t noise = random();
            t[0] = uint8_t(x / 2 + (noise & 15));
            t[1] = uint8_t((x / 7 + y / 5) % 3 == 0 ? noise >> 8 : y / 2);
            t[2] = uint8_t((x ^ y) * 3);
            t[3] = (noise >> 24) < 24 ? 0 : uint8_t(128 + (x + y) % 128);
        }
    }
    return image;
}

/// The compressed blocks of the benchmark image in `format` (DXT1, 3 or 5).
const std::vector<uint8_t>& blocks(uint8_t format) {
    static std::array<std::unique_ptr<std::vector<uint8_t>>, 5> cache;
    std::unique_ptr<std::vector<uint8_t>>& entry = cache.at(format);
    if (!entry) {
        const int flags = squishFlags(format);
        const std::vector<uint8_t> source = sourceImage();
        entry = std::make_unique<std::vector<uint8_t>>(size_t(squish::GetStorageRequirements(kSide, kSide, flags)));
        squish::CompressImage(source.data(), kSide, kSide, entry->data(), flags);
    }
    return *entry;
}

void BM_DxtDecode(benchmark::State& state) {
    const uint8_t format = uint8_t(state.range(0));
    const std::vector<uint8_t>& data = blocks(format);
    for (auto _ : state) {
        std::vector<uint8_t> rgba = scene::decodeRgba8(format, kSide, kSide, data.data(), data.size());
        benchmark::DoNotOptimize(rgba.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}
BENCHMARK(BM_DxtDecode)->DenseRange(scene::texture_format::kDxt1, scene::texture_format::kDxt5)
    ->Unit(benchmark::kMicrosecond);

void BM_DxtDecode_baseline(benchmark::State& state) {
    const uint8_t format = uint8_t(state.range(0));
    const std::vector<uint8_t>& data = blocks(format);
    const int flags = squishFlags(format);
    const size_t blockBytes = format == scene::texture_format::kDxt1 ? 8 : 16;
    constexpr size_t kRowBytes = size_t(kSide) * 4;
    for (auto _ : state) {
        std::vector<uint8_t> rgba(size_t(kSide) * kSide * 4);
        const uint8_t* block = data.data();
        for (int y = 0; y < kSide; y += 4) {
            for (int x = 0; x < kSide; x += 4, block += blockBytes) {
                uint8_t texels[16 * 4];
                squish::Decompress(texels, block, flags);
                uint8_t* corner = rgba.data() + size_t(y) * kRowBytes + size_t(x) * 4;
                for (int r = 0; r < 4; ++r) std::memcpy(corner + r * kRowBytes, texels + r * 16, 16);
            }
        }
        benchmark::DoNotOptimize(rgba.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}
BENCHMARK(BM_DxtDecode_baseline)->DenseRange(scene::texture_format::kDxt1, scene::texture_format::kDxt5)
    ->Unit(benchmark::kMicrosecond);

} // namespace
