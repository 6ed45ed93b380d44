#include "script/Runtime.h"

namespace qz::script {

void Runtime::clearMusicRequests() {
    game_.musicRequests.clear();
    for (MusicSlot& slot : game_.musicSlots) slot = MusicSlot{};
    game_.reverbUnit.clear();
    game_.reverbLocation = vrx::Pointer{};
}

} // namespace qz::script
