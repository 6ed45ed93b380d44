#pragma once

#include "render/gl/GlMesh.h"
#include "render/gl/GlObjects.h"
#include "render/water/Ocean.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qz::render {

/// One entry of the draw list: an uploaded mesh and one of its submeshes.
struct DrawItem {
    uint32_t mesh = 0;    ///< index into GlResources::meshes
    uint32_t submesh = 0; ///< index into that mesh's submeshes
    bool operator==(const DrawItem&) const = default;
};

/// A texture kept by its scene key across uploads.
struct CachedTexture {
    GlTextureName texture;
    uint8_t cube = 0;
    uint64_t ownerKey = 0;   ///< retained part that owns it; 0 = none
    uint64_t generation = 0; ///< last upload that used it; 0 = none yet
};

/// A linked translated program, keyed by its (vertex, fragment) source pair.
struct CachedProgram {
    GlProgramName program;   ///< 0 when linking failed
    std::string error;       ///< the link failure text
    uint64_t generation = 0; ///< last upload that used it; 0 = never linked
};

/// A streamed scene part kept for progressive upload.
struct RetainedPart {
    std::shared_ptr<const void> owner; ///< the part's scene::SceneData; dropped once uploaded
    uint64_t textureCursor = 0;        ///< next texture to look at
    uint64_t meshCursor = 0;           ///< next mesh to look at
};

/// The viewport-sized off-screen targets of a frame. Key: width, height,
/// samples (max(1, msaa)) and hdr; `valid` is false until the first build
/// and after release.
struct GlSceneTargets {
    bool valid = false;
    int32_t width = 0;
    int32_t height = 0;
    int32_t samples = 1;     ///< the samples asked for (the key)
    /// The samples the multisampled targets have: `samples`, lowered to the
    /// most the device makes for the colour and depth formats.
    int32_t drawnSamples = 1;
    /// The last count asked for that was more than the device makes (its
    /// warning printed); 0 for none. Outlives release().
    int32_t loweredSamples = 0;
    bool hdr = false;
    int32_t halfWidth = 1;   ///< width / 2, 1 when width < 4
    int32_t halfHeight = 1;  ///< height / 2, 1 when height < 4
    int32_t chainLevels = 1; ///< levels of the filter-blur and feedback chains

    GlTextureName sceneColor;          ///< resolved (or single-sample) scene colour
    GlRenderbufferName msaaColor;      ///< only with drawnSamples > 1
    GlRenderbufferName sceneDepth;
    GlFramebufferName sceneFramebuffer;
    GlFramebufferName resolveFramebuffer; ///< only with drawnSamples > 1
    GlTextureName colorCopy;
    GlFramebufferName colorCopyFramebuffer;
    GlTextureName depthCopy;
    GlFramebufferName depthCopyFramebuffer;
    GlTextureName splashA;
    GlFramebufferName splashAFramebuffer;
    GlTextureName splashB;
    GlFramebufferName splashBFramebuffer;
    GlTextureName filterBlur;
    GlFramebufferName filterBlurFramebuffer;
    GlTextureName feedback;
    GlFramebufferName feedbackFramebuffer;
    GlTextureName reflection;
    GlRenderbufferName reflectionDepth;
    GlFramebufferName reflectionFramebuffer;

    /// Deletes every name of the set (zero names skipped) and clears the key.
    void release();
};

/// One UI image slot of the 2D overlay.
struct UiImageSlot {
    GlTextureName texture;
    uint32_t width = 0;
    uint32_t height = 0;
    uint64_t version = 0; ///< last uploaded version; 0 = none
};

/// Every GL object and GPU-side cache of the OpenGL renderer. Released as a
/// whole (members are destroyed in reverse order of declaration: the scene
/// targets first, then the translated programs, the meshes, the textures,
/// and last the objects made at init). The context must be current.
struct GlResources {
    // Programs built at init.
    GlProgramName sceneProgram, overlayProgram, lineProgram, shadowProgram, postProgram,
        waterProgram, splashSplatProgram, splashBlurProgram, splashCompositeProgram;
    GlBufferName waterBlockBuffer;   ///< 13808 bytes, uniform binding 4
    GlTextureName waveFieldTexture;  ///< GL_R32F ripple heights
    int32_t waveFieldSize = 0;
    uint64_t waveFieldVersion = 0;
    GlProgramName oceanProgram;      ///< 0 when it failed to build
    GlBufferName oceanSpectrumBuffer;
    GlBufferName oceanWorkBuffer;    ///< 1572864 bytes
    GlTextureName oceanTexture;      ///< RGBA16F 128 x 128, 9 layers, 8 levels
    ocean::State oceanState{};
    GlVertexArrayName splashVao;
    GlBufferName splashVertexBuffer;
    GlProgramName particleProgram;
    GlVertexArrayName particleVao;
    GlBufferName particleVertexBuffer;
    GlTextureName whiteTexture, fontTexture, sunShadowMap, lightRampTexture, blackCubeTexture,
        cookieTexture, originalShadowMap;
    std::array<UiImageSlot, 3> uiImages;
    std::vector<uint32_t> originalPrograms; ///< per translated program record; 0 = failed (not owned)
    GlBufferName frameBlockBuffer;   ///< 31776 bytes, uniform binding 0
    GlBufferName materialBuffer;     ///< translated material blocks
    GlBufferName objectBuffer;       ///< translated per-draw slots
    GlBufferName sunShadowBuffer;    ///< 304 bytes, uniform binding 3
    int32_t uboAlignment = 256;      ///< GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT
    GlFramebufferName sunShadowFramebuffer, originalShadowFramebuffer;
    GlVertexArrayName overlayVao, lineVao, emptyVao;
    GlBufferName overlayVertexBuffer;
    GlBufferName lineVertexBuffer;
    const void* lineCachePointer = nullptr; ///< the segment array the line buffer was built from
    size_t lineCacheCount = 0;

    // The uploaded scene.
    std::unordered_map<uint32_t, uint32_t> texturesById; ///< id -> texture (owned below)
    std::unordered_map<uint64_t, CachedTexture> textureCache; ///< texture key -> texture
    std::vector<GlTextureName> sceneTextures;            ///< key-less textures of the scene
    std::vector<GlMesh> meshes;                          ///< the scene's meshes, scene order
    std::unordered_map<uint64_t, GlMesh> meshCache;      ///< mesh key -> mesh kept for later
    std::map<std::pair<std::string, std::string>, CachedProgram> originalProgramCache;
    std::array<float, 6> sceneBounds{1e30f, 1e30f, 1e30f, -1e30f, -1e30f, -1e30f};
    GlSceneTargets sceneTargets;
};

/// The empty world box (min above max).
inline constexpr std::array<float, 6> kEmptyBounds{1e30f, 1e30f, 1e30f, -1e30f, -1e30f, -1e30f};

} // namespace qz::render
