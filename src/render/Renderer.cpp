#include "render/Renderer.h"

namespace qz::render {

RtStatus Renderer::rayTracingStatus() const { return {}; }

std::string Renderer::fsrStatus() const { return "FSR: Vulkan only"; }

bool Renderer::fsrAvailable() const { return false; }

uint64_t Renderer::generatedFrames() const { return 0; }

bool Renderer::antiLagAvailable() const { return false; }

void Renderer::updateAntiLag() {}

} // namespace qz::render
