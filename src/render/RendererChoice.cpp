#include "render/RendererChoice.h"

namespace qz::render {
namespace {

/// Makes one back end and prepares it; null (the renderer destroyed) when
/// it cannot run, with prepare's reason left in `error`.
std::unique_ptr<Renderer> makePrepared(const RendererFactory& factory, bool vulkan,
                                       std::string& error) {
    std::unique_ptr<Renderer> renderer = factory(vulkan);
    if (renderer && renderer->prepare(error)) return renderer;
    return nullptr;
}

const char* modeName(uint8_t rtMode) {
    switch (rtMode) {
    case 0: return "off";
    case 1: return "shadows";
    default: return "full (shadows + water reflections)";
    }
}

} // namespace

std::unique_ptr<Renderer> chooseRenderer(std::string_view name, const RendererFactory& factory,
                                         std::string& chosen, std::string& note,
                                         std::string& error) {
    if (name != "auto" && name != "opengl" && name != "vulkan") {
        error = "renderer must be auto, opengl or vulkan, got " + std::string(name);
        return nullptr;
    }
    if (name != "opengl") {
        if (auto renderer = makePrepared(factory, true, error)) {
            chosen = "vulkan";
            return renderer;
        }
        if (name == "vulkan") return nullptr;
        note = "Vulkan unavailable (" + error + "), falling back to OpenGL";
        error.clear();
    }
    if (auto renderer = makePrepared(factory, false, error)) {
        chosen = "opengl";
        return renderer;
    }
    return nullptr;
}

std::string formatRtStatus(const RtStatus& s, uint8_t rtMode, int32_t raysPerPixel) {
    std::string line = std::string("RT ") + modeName(rtMode);
    if (!s.supported) {
        line += " | unsupported";
        if (!s.reason.empty()) line += " (" + s.reason + ")";
        if (rtMode != 0) line += " -> shadow map";
        return line;
    }
    if (rtMode != 0) {
        line += " | " + std::to_string(raysPerPixel) + " ray(s)/px";
        if (s.reflections) line += " | reflections";
        if (!s.active) line += " | NOT ACTIVE";
    }
    if (s.ao) line += s.sunGi ? " | AO + sun GI" : " | AO";
    else if (s.sunGi) line += " | sun GI";
    line += " | " + std::to_string(s.blasCount) + " BLAS, " + std::to_string(s.geometryCount) +
            " geometries, " + std::to_string(s.instanceCount) + " instances (" +
            std::to_string(s.waterInstances) + " water, " + std::to_string(s.lodMaskedInstances) +
            " LOD-masked) | TLAS builds " + std::to_string(s.tlasBuilds) + " updates " +
            std::to_string(s.tlasUpdates) + " | BLAS builds " + std::to_string(s.blasBuilds) +
            " refits " + std::to_string(s.blasRefits) + " rebuilds " +
            std::to_string(s.blasRebuilds);
    if (s.localLightShadows) line += " | local-light shadows";
    return line;
}

} // namespace qz::render
