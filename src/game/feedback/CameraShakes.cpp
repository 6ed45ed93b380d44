#include "game/feedback/CameraShakes.h"

#include "game/feedback/Padshock.h"
#include "vrx/Drm.h"

#include <algorithm>
#include <vector>

namespace qz::game {
namespace {

constexpr uint8_t kDtpData = 7;
constexpr std::size_t kRecordSize = 992;
constexpr std::size_t kChannelStride = 140;

CameraShake readShake(const uint8_t* d, std::size_t size) {
    CameraShake shake;
    for (std::size_t c = 0; c < CameraShake::kChannels; ++c) {
        CameraShake::Channel& channel = shake.channels[c];
        const std::size_t at = kChannelStride * c;
        std::copy_n(d + at, channel.envelope.size(), channel.envelope.begin());
        channel.amplitude = readPadshockFloat(d, size, at + 128);
        channel.period = readPadshockFloat(d, size, at + 132);
        channel.noise = readPadshockFloat(d, size, at + 136);
    }
    shake.trailing = {readPadshockFloat(d, size, 980), readPadshockFloat(d, size, 984)};
    shake.trailingFlag = readPadshockU32(d, size, 988) != 0;
    return shake;
}

} // namespace

std::map<uint32_t, CameraShake> parseCameraShakes(const uint8_t* bytes, std::size_t size) {
    const vrx::Drm drm = vrx::parseDrm(std::vector<uint8_t>(bytes, bytes + size));
    std::map<uint32_t, CameraShake> shakes;
    for (const vrx::Drm::Section& section : drm.sections)
        if (section.type == kDtpData && section.data.size == kRecordSize)
            shakes[section.id] = readShake(section.data.data, section.data.size);
    return shakes;
}

} // namespace qz::game
