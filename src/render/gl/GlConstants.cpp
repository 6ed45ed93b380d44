// The constant buffers of the translated game shaders, filled once per camera
// before any translated draw: the frame block (registers, lights, shadow atlas
// registers, irradiance entries), row 96 of the light-ramp texture, and the
// per-draw slots (one per mesh, one mirrored per mesh, one per box group).

#include "render/gl/GlRenderer.h"
#include "render/translated/FrameBlock.h"
#include "render/translated/ShaderBlocks.h"
#include "render/translated/TranslatedLights.h"
#include "render/water/Water.h"

#include <glm/mat4x4.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace qz::render {
namespace {

constexpr GLint kRampRow = 96;

QzObject& slotAt(std::vector<uint8_t>& staging, uint64_t slot, uint64_t stride) {
    return *reinterpret_cast<QzObject*>(staging.data() + slot * stride);
}

} // namespace

std::array<uint8_t, 1024> GlRenderer::rampRowFor(const ShadeParams* shade) {
    std::array<uint8_t, 1024> row{};
    for (size_t x = 0; x < 256; ++x) {
        row[4 * x + 0] = shade ? shade->curve[x] : uint8_t(x);
        row[4 * x + 1] = uint8_t(x);
        row[4 * x + 2] = 0;
        row[4 * x + 3] = 255;
    }
    return row;
}

uint64_t GlRenderer::objectSlotStride(int32_t alignment) {
    const uint64_t a = alignment > 0 ? uint64_t(alignment) : 1u;
    return (uint64_t(sizeof(QzObject)) + a - 1) / a * a;
}

void GlRenderer::stageObjectSlots(const SlotInputs& in, std::vector<uint8_t>& staging) {
    const uint64_t stride = std::max<uint64_t>(in.stride, sizeof(QzObject));
    staging.assign(in.slotCount * stride, 0);
    const uint64_t meshCount = in.meshes.size();
    const std::optional<glm::vec3> eye = in.eye;
    const bool mirrored = in.mirror && in.mirror->valid;

    for (uint64_t i = 0; i < meshCount && i < in.slotCount; ++i) {
        const GlMesh& mesh = in.meshes[i];
        const glm::vec3 centre(mesh.sphere);
        const float radius = mesh.sphere.w;
        const float fade = i < in.fades.size() ? in.fades[i] : 1.0f;
        const uint64_t lights =
            in.environment ? original::lightSet(*in.environment, mesh.lightGroups, centre, radius, eye)
                           : original::kNoLights;

        QzObject& slot = slotAt(staging, i, stride);
        drawConstants(slot, in.viewProj, mesh.model, lights, fade);
        glm::mat4 waves(0.0f);
        waterWaves(waves, in.waterVolumes, centre.x, centre.y, radius);
        for (int c = 0; c < 4; ++c) slot.waves[size_t(c)] = waves[c];
        const int32_t entry = i < in.irradiance.size() ? in.irradiance[i] : 0;
        slot.irradiance = entry > 0 ? uint32_t(entry) : 0u;

        for (size_t g = 0; g < mesh.boxGroups.size(); ++g) {
            const uint64_t target = uint64_t(mesh.firstGroupSlot) + g;
            if (target >= in.slotCount) break;
            QzObject& group = slotAt(staging, target, stride);
            group = slot;
            const uint64_t groupLights =
                in.environment ? original::lightSet(*in.environment, mesh.boxGroups[g], mesh.model,
                                                    mesh.lightGroups, eye)
                               : original::kNoLights;
            group.lightSet = glm::uvec2(uint32_t(groupLights), uint32_t(groupLights >> 32));
        }

        if (mirrored && !std::isnan(mesh.reflectionHeight) && meshCount + i < in.slotCount) {
            QzObject& mirror = slotAt(staging, meshCount + i, stride);
            mirror = slot;
            for (size_t c = 0; c < 3; ++c) mirror.inst[c] = in.mirror->mirror.textureMatrix[c];
        }
    }
}

void GlRenderer::prepareOriginalConstants(const Camera& camera, Viewport viewport,
                                          const FrameOptions& options, const MirrorRecord* mirror) {
    if (!gl_) return;
    GlResources& gl = *gl_;

    // Frame block.
    auto block = std::make_unique<QzFrame>();
    original::fillFrameBlock(*block, camera, viewport, &environment_, true, options.look,
                             options.time, cookieIds_, options.shade);

    // Row 96 of the light ramps, written only when it changed.
    const std::array<uint8_t, 1024> row = rampRowFor(options.shade);
    if (row != rampRow_) {
        rampRow_ = row;
        glTextureSubImage2D(gl.lightRampTexture.get(), 0, 0, kRampRow, 256, 1, GL_RGBA,
                            GL_UNSIGNED_BYTE, rampRow_.data());
    }

    if (shadowSplits_.sun) original::fillShadowRegisters(*block, shadowSplits_, shadowCamera_);

    // Irradiance entries of the meshes that read them.
    const size_t meshCount = gl.meshes.size();
    irradiance_.reset(meshCount);
    std::vector<int32_t>& slots = irradiance_.slots();
    for (size_t i = 0; i < meshCount; ++i) {
        const GlMesh& mesh = gl.meshes[i];
        if (mesh.usesIrradiance) slots[i] = irradiance_.slotFor(environment_, i, glm::vec3(mesh.sphere));
    }
    irradiance_.writeTo(*block);
    glNamedBufferSubData(gl.frameBlockBuffer.get(), 0, sizeof(QzFrame), block.get());

    // Per-draw slots.
    const float aspect = viewport.height > 0 ? float(viewport.width) / float(viewport.height) : 1.0f;
    SlotInputs in;
    in.meshes = gl.meshes;
    in.environment = &environment_;
    in.viewProj = camera.viewProjectionZeroOne(aspect);
    in.eye = camera.position;
    in.fades = fades_;
    in.irradiance = slots;
    in.waterVolumes = options.waterVolumes;
    in.mirror = mirror;
    in.slotCount = std::max<uint64_t>(2 * meshCount, objectSlotCount_);
    in.stride = objectSlotStride(gl.uboAlignment);
    stageObjectSlots(in, objectStaging_);

    // The buffer holds objectSlotCount_ slots; never write past it.
    if (gl.objectBuffer) {
        const uint64_t bytes = std::min<uint64_t>(objectStaging_.size(), objectSlotCount_ * in.stride);
        if (bytes > 0) glNamedBufferSubData(gl.objectBuffer.get(), 0, GLsizeiptr(bytes), objectStaging_.data());
    }
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, gl.frameBlockBuffer.get());
}

} // namespace qz::render
