#pragma once

#include "render/RenderCommon.h"
#include "settings/ResolvedGraphics.h"

namespace qz::render {

/// Copies the graphics settings every view of the world shares, the game's
/// frames and its cinematics alike, into the frame options: msaa, sun and
/// original shadows, fxaa, hdr, original shaders, the ray-tracing mode, rays
/// per pixel, ray-traced lights, reflections, AO and GI, brightness and the
/// tone map. Every other field of `options` is left as it was.
void applySharedGraphics(FrameOptions& options, const app::ResolvedGraphics& graphics);

/// applySharedGraphics, then what a free view of a scene adds to it: water
/// kind and detail, the FFT ocean, atmosphere, light shafts, the upscaler
/// (1 with FSR on, else 0) with its quality and sharpness, and frame
/// generation.
void applySceneGraphics(FrameOptions& options, const app::ResolvedGraphics& graphics);

} // namespace qz::render
