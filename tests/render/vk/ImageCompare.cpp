#include "render/vk/ImageCompare.h"

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include <algorithm>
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

Rgb bilinear(Rgb const& src, uint32_t w, uint32_t h, uint32_t dw, uint32_t dh) {
    Rgb out(size_t(dw) * dh);
    auto at = [&](int x, int y) {
        return src[size_t(std::clamp(y, 0, int(h) - 1)) * w + size_t(std::clamp(x, 0, int(w) - 1))];
    };
    for (uint32_t y = 0; y < dh; ++y)
        for (uint32_t x = 0; x < dw; ++x) {
            float const sx = (x + 0.5f) * w / dw - 0.5f;
            float const sy = (y + 0.5f) * h / dh - 0.5f;
            int const x0 = int(std::floor(sx));
            int const y0 = int(std::floor(sy));
            float const fx = sx - x0;
            float const fy = sy - y0;
            out[size_t(y) * dw + x] = glm::mix(glm::mix(at(x0, y0), at(x0 + 1, y0), fx),
                                               glm::mix(at(x0, y0 + 1), at(x0 + 1, y0 + 1), fx), fy);
        }
    return out;
}

}  // namespace qz::render::vk::test
