#pragma once

#include "scene/model/Light.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qz::scene {
struct Environment;
}

namespace qz::render {

struct ScreenFilter;

/// The drawable size handed to drawFrame and screenshot. A back end draws
/// nothing when either dimension is 0 or negative.
struct Viewport {
    int32_t width = 0;  ///< pixels
    int32_t height = 0; ///< pixels
};

/// A frame read back by screenshot: 8-bit RGB, top row first.
struct Image {
    int32_t width = 0;        ///< pixels; a negative value counts as 0
    int32_t height = 0;       ///< pixels; a negative value counts as 0
    std::vector<uint8_t> rgb; ///< width x height x 3 bytes
};

/// Statistics of the Vulkan back end's ray tracing (all zero elsewhere).
struct RtStatus {
    bool supported = false;         ///< the device offers ray queries and acceleration structures
    bool active = false;            ///< ray-traced effects ran in the last frame
    bool localLightShadows = false; ///< shadows of local lights are traced
    bool ao = false;                ///< ray-traced ambient occlusion on
    bool sunGi = false;             ///< ray-traced sun global illumination on
    uint32_t blasCount = 0;         ///< bottom-level structures alive
    uint32_t instanceCount = 0;     ///< instances in the top-level structure
    uint32_t geometryCount = 0;     ///< geometries in all bottom-level structures
    uint32_t waterInstances = 0;    ///< of the instances, water surfaces
    uint32_t lodMaskedInstances = 0; ///< of the instances, masked out by level of detail
    bool reflections = false;       ///< traced water reflections on
    uint32_t tlasBuilds = 0;        ///< top-level full builds
    uint32_t tlasUpdates = 0;       ///< top-level updates
    uint32_t blasRefits = 0;        ///< bottom-level refits
    uint32_t blasRebuilds = 0;      ///< bottom-level rebuilds
    uint32_t blasBuilds = 0;        ///< bottom-level first builds
    std::string reason;             ///< why ray tracing is unsupported; empty when supported
};

/// A world-space debug line.
struct LineSegment {
    glm::vec3 from{0.0f};
    glm::vec3 to{0.0f};
    uint32_t colour = 0; ///< RGBA8, red in the lowest byte
};

/// The 20-byte vertex of the 2D overlay program (HUD, menus, debug text).
/// u < 0 draws the plain colour; 0 <= u < 2 samples the debug font's
/// coverage; u >= 2, 4, 6 sample UI image 0, 1, 2 at u - 2, u - 4, u - 6.
struct OverlayVertex {
    float x = 0.0f;      ///< pixels from the left edge of the viewport
    float y = 0.0f;      ///< pixels from the top edge
    float u = 0.0f;
    float v = 0.0f;
    uint32_t colour = 0; ///< bytes R, G, B, A in memory
};
static_assert(sizeof(OverlayVertex) == 20);

/// The 24-byte vertex of the effect particle pass.
struct ParticleVertex {
    glm::vec3 position{0.0f};
    glm::vec2 uv{0.0f};
    uint32_t colour = 0; ///< bytes R, G, B, A; 128 is full intensity (the shader doubles it)
};
static_assert(sizeof(ParticleVertex) == 24);

/// One draw over ParticleVertex ranges.
struct ParticleBatch {
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0; ///< a multiple of 6
    uint32_t texture = 0;     ///< texture id
    uint8_t blend = 0;        ///< 0 alpha blend, 1 additive, 2 subtracted from the destination, 3 multiplied
    uint32_t normalMap = 0;   ///< texture id of the normal map; 0 = none
    float distortion = 0.0f;  ///< > 0 refracts the scene through the normal map
    float softScale = 0.0f;   ///< soft-depth scale
    float softBias = 0.0f;    ///< soft-depth bias
};

/// An RGBA8 image the overlay vertices can sample.
struct UiImage {
    const uint8_t* pixels = nullptr; ///< rows top first
    size_t size = 0;                 ///< byte count; 0 = no image (the slot samples opaque white)
    uint32_t width = 0;
    uint32_t height = 0;
    uint64_t version = 0;            ///< re-uploaded only when it changes; 0 never uploads pixels
};

/// The water simulation's interactive wave height field.
struct RippleField {
    glm::vec2 origin{0.0f};         ///< world XY of the grid corner
    float cellSize = 0.0f;          ///< world units per cell (25.6 in the game)
    float extra = 0.0f;             ///< handed on unchanged to the water block
    int32_t size = 0;               ///< cells per side (256 in the game)
    const float* heights = nullptr; ///< size x size floats; null when there is no field
    size_t count = 0;               ///< floats at heights
    uint64_t version = 0;           ///< changes whenever the heights change

    /// True when the water pass uses the field.
    bool usable() const { return cellSize > 0.0f && size > 0 && count > 0; }
};

/// The renderer's copy of one water volume of a loaded unit.
struct WaterVolume {
    glm::vec3 min{0.0f};          ///< lower box corner, world units
    glm::vec3 max{0.0f};          ///< upper box corner; its z is the water surface
    std::array<float, 16> waves{}; ///< four rows of four sea-wave constants; a zero fourth row is flat water
};

/// One splash droplet of the water simulation (20 bytes).
struct SplashDroplet {
    glm::vec3 position{0.0f}; ///< world units
    float size = 0.0f;        ///< sphere radius, world units
    float life = 0.0f;        ///< 0..1, used as opacity
};
static_assert(sizeof(SplashDroplet) == 20);

/// Opacity of one mesh of the uploaded scene.
struct MeshFade {
    uint32_t mesh = 0;     ///< index into the uploaded scene's mesh list
    float opacity = 1.0f;  ///< clamped to [0, 1] by the back ends
};

/// Portal visibility of one loaded unit: the unit's range of scene meshes
/// and the NDC rectangle through which it is seen (empty when x1 <= x0 or
/// y1 <= y0).
struct CellRect {
    uint32_t firstMesh = 0;
    uint32_t meshCount = 0;
    float x0 = 1.0f;
    float y0 = 1.0f;
    float x1 = -1.0f;
    float y1 = -1.0f;
};

/// The effects view's under-water look of the frame.
struct UnderwaterLook {
    float passWeight = 0.0f;
    glm::vec4 surfaceColour{0.0f};
    glm::vec3 deepColour{0.0f};
    float fullFogDistance = 0.0f;       ///< world units
    uint8_t fogOverride = 0;            ///< set: the fog below replaces the environment's
    glm::vec3 fogColour{0.0f};
    float fogStart = 0.0f;              ///< world units
    float fogEnd = 0.0f;                ///< world units
    float rayWeight = 0.0f;             ///< weight of the light-ray image
    std::array<uint8_t, 2500> rays{};   ///< 50 x 50 light-ray image, rows top first
};

/// The screen filters' shading parameters of the frame.
struct ShadeParams {
    glm::vec3 colour{0.0f};              ///< fog colour, 0..1
    float fogStart = 0.0f;               ///< world units
    float fogEnd = 0.0f;                 ///< world units
    std::array<uint8_t, 256> curve{};    ///< light ramp applied by the translated shaders
};

/// Everything about a frame besides the camera and the viewport. Built from
/// a default-constructed value every frame; the back ends only read it. The
/// data behind every span and pointer belongs to the caller and stays valid
/// until drawFrame returns.
struct FrameOptions {
    bool lighting = true;          ///< sun lighting of the generic shading; off draws unlit texture colour
    bool cullBackFaces = true;     ///< back-face culling in the scene pass (two-sided sub-meshes never)
    std::span<const std::string> overlayLines;  ///< debug text, top left
    std::span<const LineSegment> lineSegments;  ///< world-space debug lines
    int32_t msaa = 1;              ///< scene colour samples; below 1 counts as 1
    bool sunShadows = false;       ///< three-cascade sun shadow map
    bool originalShadows = false;  ///< shadow atlas of the translated shaders (with originalShaders)
    bool fxaa = false;
    bool hdr = false;              ///< floating-point scene targets and the HDR curve
    bool originalShaders = false;  ///< draw with the game's translated shaders where available
    float time = 0.0f;             ///< world time, seconds
    std::span<const OverlayVertex> overlayVertices; ///< pre-built 2D vertices, drawn after the debug text
    std::array<UiImage, 3> uiImages{};
    uint8_t rtMode = 0;            ///< 0 off, 1 traced sun shadows, 2 shadows and water reflections
    int32_t raysPerPixel = 2;      ///< shadow rays per pixel
    bool rtLights = false;
    bool rtReflections = false;
    bool rtAo = false;
    bool rtGi = false;
    float brightness = 1.0f;       ///< display gamma of the post pass, 1 = neutral
    float screenFade = 0.0f;       ///< 0 none .. 1 black, clamped by the back ends
    uint8_t tonemap = 0;           ///< 0 the game's colour, 1 the AgX/Oklab curve
    uint8_t water = 0;             ///< 1 = enhanced water
    uint8_t waterColor = 0;        ///< water colour preset 1..6; other values none
    RippleField ripples{};
    std::span<const WaterVolume> waterVolumes;
    std::span<const SplashDroplet> splashDroplets;
    std::span<const scene::Light> lights; ///< copied over the first lights of the uploaded scene
    bool waterDetail = false;      ///< 128 x 128 FFT ocean grid instead of 64 x 64
    bool oceanFft = true;          ///< FFT ocean displacement on open sea
    int32_t waterDebug = 0;        ///< water debug view 0..5 (clamped)
    uint8_t atmosphere = 0;        ///< atmosphere level, 0 = off
    bool lightShafts = true;
    uint8_t weather = 0;           ///< 0 none, 1 rain, 2 snow
    float weatherAmount = 0.0f;    ///< precipitation strength after shelter
    glm::vec2 wind{0.25f, 0.1f};   ///< slant of falling precipitation
    uint8_t upscaler = 0;          ///< 1 = FSR (Vulkan only)
    int32_t fsrQuality = 1;        ///< 0 native .. 4 ultra performance (clamped)
    float sharpness = 0.5f;        ///< clamped to [0, 1]
    bool frameGeneration = false;  ///< only with upscaler 1
    bool antiLag = false;          ///< used by the next updateAntiLag
    std::span<const ParticleVertex> particleVertices;
    std::span<const ParticleBatch> particleBatches;
    const ScreenFilter* screenFilter = nullptr; ///< null when the filter is not active
    std::span<const MeshFade> meshFades;        ///< meshes not listed keep opacity 1
    std::span<const CellRect> cellRects;        ///< portal visibility per visible unit
    const UnderwaterLook* look = nullptr;
    const ShadeParams* shade = nullptr;
    const scene::Environment* lookOverride = nullptr; ///< replaces fog and water look when `present`
    glm::vec3 followAnchor{0.0f};  ///< with followSky: sky meshes move by camera position - anchor
    bool followSky = false;
};

} // namespace qz::render
