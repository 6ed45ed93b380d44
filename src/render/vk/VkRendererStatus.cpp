// What the back end tells the game about itself: the description line, the
// ray-tracing record, the FSR state and AMD Anti-Lag.
#include "render/vk/VkRenderer.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

namespace qz::render::vk {

namespace {

// VK_AMD_anti_lag records, as the extension defines them (the system's
// Vulkan headers predate it; the device entry point takes them untyped).
constexpr VkStructureType kAntiLagDataType = static_cast<VkStructureType>(1000476001);
constexpr VkStructureType kAntiLagPresentationInfoType = static_cast<VkStructureType>(1000476002);
constexpr uint32_t kAntiLagModeOn = 1;
constexpr uint32_t kAntiLagModeOff = 2;
constexpr uint32_t kAntiLagStageInput = 0;
constexpr uint32_t kAntiLagStagePresent = 1;

struct AntiLagPresentationInfo {
    VkStructureType sType = kAntiLagPresentationInfoType;
    void* pNext = nullptr;
    uint32_t stage = kAntiLagStageInput;
    uint64_t frameIndex = 0;
};

struct AntiLagData {
    VkStructureType sType = kAntiLagDataType;
    void const* pNext = nullptr;
    uint32_t mode = kAntiLagModeOff;
    uint32_t maxFPS = 0;  ///< 0 = no limit
    AntiLagPresentationInfo const* pPresentationInfo = nullptr;
};

}  // namespace

const std::string& VkRenderer::describe() const {
    // Written over in place (Anti-Lag's state can change between frames), so
    // a line that keeps its length allocates nothing.
    uint32_t const v = dev_.apiVersion;
    std::string& s = describeText_;
    s.assign("Vulkan ").append(std::to_string(VK_API_VERSION_MAJOR(v))).append(".");
    s.append(std::to_string(VK_API_VERSION_MINOR(v))).append(".").append(std::to_string(VK_API_VERSION_PATCH(v)));
    s.append(" | ").append(dev_.deviceName);
    s.append(" | ").append(dev_.driverInfo);
    s.append(" | BC ").append(dev_.bcSupported ? "yes" : "NO");
    s.append(" | aniso ").append(std::to_string(static_cast<int>(dev_.maxAnisotropy))).append("x");
    s.append(" | ray queries ");
    if (dev_.rtStatus.supported) s.append("yes");
    else s.append("no (").append(dev_.rtStatus.reason).append(")");
    s.append(" | Anti-Lag ").append(dev_.antiLagUpdate == nullptr ? "unavailable" : dev_.antiLagOn ? "on" : "off");
    s.append(" | ");
    if (instance_.validation) s.append("validation on");
    else if (instance_.messenger != VK_NULL_HANDLE) s.append("debug_utils (no validation layer)");
    else s.append("no debug_utils");
    return s;
}

const RtStatus& VkRenderer::rayTracingStatus() const {
    return dev_.rtStatus;
}

const std::string& VkRenderer::fsrStatus() const {
    // Written over in place, so a line that keeps its length allocates
    // nothing from one frame to the next.
    std::string& s = fsrText_;
    if (!fsrWanted_) {
        if (dev_.fsrUnavailable.empty()) s.assign("FSR off");
        else s.assign("FSR off (unavailable: ").append(dev_.fsrUnavailable).append(")");
        return s;
    }
    if (!fsrUpscale()) {
        // Wanted, but no upscaler context: say why (the leading "!" draws
        // the line highlighted).
        s.assign("!FSR inactive: ").append(fsrInactive_.empty() ? dev_.fsrUnavailable : fsrInactive_);
        return s;
    }
    static constexpr std::array<char const*, 5> kQuality{"native AA", "quality", "balanced", "performance",
                                                         "ultra performance"};
    std::string const upscaler = fsrVersionName(ffx::kCreateContextUpscale);
    std::string frameGen = "off";
    if (fsrFrameGen()) frameGen = "on, FG " + fsrVersionName(ffx::kCreateContextFrameGeneration);
    char line[256];
    std::snprintf(line, sizeof line, "FSR %s %s %ux%u -> %ux%u | frame generation %s (%llu generated)",
                  upscaler.c_str(), kQuality[static_cast<size_t>(std::clamp(fsrQuality_, 0, 4))], fsrSizes_[0],
                  fsrSizes_[1], fsrSizes_[2], fsrSizes_[3], frameGen.c_str(),
                  static_cast<unsigned long long>(generatedCount_));
    s.assign(line);
    return s;
}

bool VkRenderer::fsrAvailable() const {
    return dev_.device != VK_NULL_HANDLE && dev_.fsrUnavailable.empty();
}

uint64_t VkRenderer::generatedFrames() const {
    return generatedCount_;
}

bool VkRenderer::antiLagAvailable() const {
    return dev_.antiLagUpdate != nullptr;
}

void VkRenderer::sendAntiLag(bool on, bool presentStage) const {
    if (dev_.antiLagUpdate == nullptr) return;
    AntiLagPresentationInfo info;
    info.stage = presentStage ? kAntiLagStagePresent : kAntiLagStageInput;
    info.frameIndex = antiLagFrame_;
    AntiLagData data;
    data.mode = on ? kAntiLagModeOn : kAntiLagModeOff;
    data.pPresentationInfo = on ? &info : nullptr;
    dev_.antiLagUpdate(dev_.device, &data);
}

void VkRenderer::updateAntiLag() {
    if (dev_.antiLagUpdate == nullptr) return;
    if (antiLagWanted_) {
        ++antiLagFrame_;
        sendAntiLag(true, false);
        if (!dev_.antiLagOn) std::fputs("qz: AMD Anti-Lag on\n", stderr);
        dev_.antiLagOn = true;
        dev_.antiLagMarkerPending = true;
    } else if (dev_.antiLagOn) {
        dev_.antiLagOn = false;
        sendAntiLag(false, false);
        std::fputs("qz: AMD Anti-Lag off\n", stderr);
    }
}

}  // namespace qz::render::vk
