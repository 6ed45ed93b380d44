#pragma once
// Image comparisons of the FSR checks: the PSNR of one RGB image against
// another, and the bilinear and bicubic upscales a render-size frame gets
// without FSR.
#include "render/RenderCommon.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <vector>

namespace qz::render::vk::test {

/// RGB pixels in 0..1, rows top first.
using Rgb = std::vector<glm::vec3>;

/// The pixels of `image`, bytes / 255.
Rgb toRgb(Image const& image);

/// Peak signal-to-noise ratio of `a` against `b` (peak 1), dB; 120 dB for
/// equal images. Throws std::invalid_argument when the sizes differ.
double psnr(Rgb const& a, Rgb const& b);
double psnr(Image const& a, Image const& b);

/// A bilinear upscale (texture-unit sampling, clamped at the edges) of the
/// w x h image `src` to dw x dh.
Rgb bilinear(Rgb const& src, uint32_t w, uint32_t h, uint32_t dw, uint32_t dh);

/// A bicubic upscale (Catmull-Rom, the cubic of image editors' "bicubic",
/// clamped at the edges, the result clamped to 0..1) of the w x h image
/// `src` to dw x dh.
Rgb bicubic(Rgb const& src, uint32_t w, uint32_t h, uint32_t dw, uint32_t dh);

}  // namespace qz::render::vk::test
