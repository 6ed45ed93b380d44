#include "render/vk/ImageCompare.h"

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <string>

namespace qz::render::vk::test {

Rgb toRgb(Image const& image) {
    Rgb rgb(image.rgb.size() / 3);
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = glm::vec3(image.rgb[i * 3], image.rgb[i * 3 + 1], image.rgb[i * 3 + 2]) / 255.0f;
    return rgb;
}

double psnr(Rgb const& a, Rgb const& b) {
    if (a.size() != b.size())
        throw std::invalid_argument("psnr: " + std::to_string(a.size()) + " pixels against " +
                                    std::to_string(b.size()));
    double sum = 0.0;
    for (size_t i = 0; i < a.size(); ++i) {
        glm::vec3 const d = a[i] - b[i];
        sum += double(glm::dot(d, d));
    }
    double const mse = sum / (3.0 * double(std::max<size_t>(a.size(), 1)));
    return 10.0 * std::log10(1.0 / std::max(mse, 1e-12));
}

double psnr(Image const& a, Image const& b) {
    return psnr(toRgb(a), toRgb(b));
}

namespace {

/// The weights of the N taps around a sample at fraction f past tap N / 2 - 1.
template <size_t N>
using Weights = std::array<float, N> (*)(float f);

std::array<float, 2> linear(float f) {
    return {1.0f - f, f};
}

/// Catmull-Rom.
std::array<float, 4> cubic(float f) {
    return {f * (-0.5f + f * (1.0f - 0.5f * f)), 1.0f + f * f * (-2.5f + 1.5f * f),
            f * (0.5f + f * (2.0f - 1.5f * f)), f * f * (-0.5f + 0.5f * f)};
}

/// `src` (w x h) sampled at the texture coordinates of the dw x dh pixel
/// centres through the separable N-tap filter `weights`, edges clamped,
/// the result clamped to 0..1.
template <size_t N>
Rgb resample(Rgb const& src, uint32_t w, uint32_t h, uint32_t dw, uint32_t dh, Weights<N> weights) {
    Rgb out(size_t(dw) * dh);
    auto at = [&](int x, int y) {
        return src[size_t(std::clamp(y, 0, int(h) - 1)) * w + size_t(std::clamp(x, 0, int(w) - 1))];
    };
    int const before = int(N) / 2 - 1;
    for (uint32_t y = 0; y < dh; ++y)
        for (uint32_t x = 0; x < dw; ++x) {
            float const sx = (x + 0.5f) * w / dw - 0.5f;
            float const sy = (y + 0.5f) * h / dh - 0.5f;
            int const x0 = int(std::floor(sx));
            int const y0 = int(std::floor(sy));
            std::array<float, N> const wx = weights(sx - x0);
            std::array<float, N> const wy = weights(sy - y0);
            glm::vec3 sum(0.0f);
            for (size_t j = 0; j < N; ++j)
                for (size_t i = 0; i < N; ++i) sum += at(x0 - before + int(i), y0 - before + int(j)) * (wx[i] * wy[j]);
            out[size_t(y) * dw + x] = glm::clamp(sum, 0.0f, 1.0f);
        }
    return out;
}

}  // namespace

Rgb bilinear(Rgb const& src, uint32_t w, uint32_t h, uint32_t dw, uint32_t dh) {
    return resample<2>(src, w, h, dw, dh, linear);
}

Rgb bicubic(Rgb const& src, uint32_t w, uint32_t h, uint32_t dw, uint32_t dh) {
    return resample<4>(src, w, h, dw, dh, cubic);
}

}  // namespace qz::render::vk::test
