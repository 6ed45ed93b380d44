#include "game/feedback/FeedbackData.h"

#include "game/feedback/CameraShakes.h"
#include "game/feedback/Padshock.h"
#include "vrx/BigfileSet.h"

#include <exception>

namespace qz::game {

std::optional<std::string> loadFeedbackData(const vrx::BigfileSet& archives, Rumble& rumble, CameraShaker& shaker) {
    try {
        if (const auto bytes = archives.read(kPadshockLibraryName))
            rumble.setPatterns(parsePadshockLibrary(bytes->data(), bytes->size()));
        if (const auto bytes = archives.read(kCameraShakesName))
            shaker.setShakes(parseCameraShakes(bytes->data(), bytes->size()));
    } catch (const std::exception& e) {
        return std::string(e.what());
    }
    return std::nullopt;
}

} // namespace qz::game
