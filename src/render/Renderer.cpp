#include "render/Renderer.h"

namespace qz::render {

const RtStatus& Renderer::rayTracingStatus() const {
    static const RtStatus none;
    return none;
}

const std::string& Renderer::fsrStatus() const {
    static const std::string line = "FSR: Vulkan only";
    return line;
}

bool Renderer::fsrAvailable() const { return false; }

uint64_t Renderer::generatedFrames() const { return 0; }

bool Renderer::antiLagAvailable() const { return false; }

void Renderer::updateAntiLag() {}

} // namespace qz::render
