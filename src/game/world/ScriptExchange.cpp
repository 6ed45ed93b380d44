// What the World hands the script runtime and takes from it outside the
// natives: the player requests and tailoring request scripts raise, the
// player script's owned items, and the channel messages the World posts.

#include "game/world/World.h"

namespace qz::game {
namespace {

constexpr uint8_t kCheckpointRecord = 9;
constexpr uint8_t kAutosaveRecord = 12;
constexpr uint8_t kWetnessRecord = 13;
/// The channel the chapter-start event is posted on.
constexpr uint32_t kChapterStartChannel = 0x14C8DFC7;

} // namespace

std::optional<std::array<int32_t, 5>> World::takeScriptTailoring() {
    script::Experience& request = script_.gameState().experience;
    if (!request.dirty) return std::nullopt;
    request.dirty = false;
    return request.levels;
}

std::vector<ScriptPlayerEvent> World::scriptPlayerEvents() const { return scriptPlayerEventsOf(script_.eventLog()); }

void World::setOwnedItems(const std::set<std::string>& items) { script_.gameState().playerFlags = items; }

void World::ownItem(const std::string& item) { script_.gameState().playerFlags.insert(item); }

void World::postChannelMessage(const ChannelMessage& message) {
    script_.postMessage({int32_t(message.id), message.value, message.text, message.extra});
}

void World::queueChapterStartEvent(int chapterNumber) {
    postChannelMessage(ChannelMessage{kChapterStartChannel, chapterNumber, "", 0});
}

std::vector<ScriptPlayerEvent> scriptPlayerEventsOf(const std::vector<script::Runtime::EventRecord>& log) {
    std::vector<ScriptPlayerEvent> events;
    for (const script::Runtime::EventRecord& record : log)
        if (record.kind == kCheckpointRecord || record.kind == kAutosaveRecord || record.kind == kWetnessRecord)
            events.push_back({record.kind, int32_t(record.b)});
    return events;
}

} // namespace qz::game
