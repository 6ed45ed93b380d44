#include "save/SlotListing.h"

#include "game/world/unit/Chapters.h"
#include "save/SaveError.h"
#include "save/SaveFile.h"
#include "save/SaveStorage.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <initializer_list>
#include <system_error>

namespace qz::save {
namespace {

struct FoundSlot {
    std::filesystem::file_time_type time;
    std::string name;
};

bool holdsAny(std::string_view unit, std::initializer_list<std::string_view> parts) {
    return std::any_of(parts.begin(), parts.end(), [&](std::string_view part) { return unit.find(part) != unit.npos; });
}

std::int16_t chapterLevelText(std::string_view unit, int chapter) {
    switch (chapter) {
    case 0: return 386;
    case 1:
        if (holdsAny(unit, {"seafloor"})) return 388;
        if (holdsAny(unit, {"kraken", "norse"})) return 389;
        if (holdsAny(unit, {"baldrs_tomb", "baldrs_sideroom"})) return 391;
        if (holdsAny(unit, {"baldrs"})) return 390;
        if (holdsAny(unit, {"ship"})) return 392;
        return 387;
    case 2:
        if (holdsAny(unit, {"norsehall"})) return 396;
        if (holdsAny(unit, {"norsehub"})) return 395;
        if (holdsAny(unit, {"cliff", "junglehub"})) return 393;
        return 394;
    case 3: return 397;
    case 4:
        if (holdsAny(unit, {"mictlan"})) return 401;
        if (holdsAny(unit, {"ragnarok", "pool"})) return 400;
        if (holdsAny(unit, {"xibalba", "staircase_upper", "ballcourt", "traprooms"})) return 399;
        return 398;
    case 5: return holdsAny(unit, {"valaskjalf"}) ? 403 : 402;
    case 6: return 404;
    case 7:
        if (holdsAny(unit, {"yggdrasil"})) return 406;
        if (holdsAny(unit, {"monastery"})) return 407;
        return 405;
    default: return 407;
    }
}

int clampedChapter(const SaveRecord& record) { return std::clamp(record.chapter, 0, 8); }

std::string labelOf(const std::string& name) {
    if (name == "autosave") return "";
    if (name.size() > 8 && name.compare(0, 9, "savegame-") == 0) return "Savegame " + name.substr(9);
    return name;
}

/// Local time of day and date of a last-write time, whole seconds; both
/// empty when the time cannot be shown (a failed time query).
void formatTime(std::filesystem::file_time_type time, SlotInfo& slot) {
    if (time == std::filesystem::file_time_type::min()) return;
    const auto system = std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::file_clock::to_sys(time));
    const std::time_t seconds = std::chrono::system_clock::to_time_t(system);
    std::tm local{};
    if (!::localtime_r(&seconds, &local)) return;
    char text[64];
    if (std::strftime(text, sizeof text, "%H:%M:%S", &local)) slot.time = text;
    if (std::strftime(text, sizeof text, "%d-%m-%Y", &local)) slot.date = text;
}

SlotInfo describe(const FoundSlot& found, const std::filesystem::path& dir) {
    SlotInfo slot;
    slot.name = found.name;
    slot.autosave = found.name == "autosave";
    slot.label = labelOf(found.name);
    try {
        const SaveRecord record = readSaveWithBackup(slotPath(found.name, dir));
        slot.chapterText = std::int16_t(game::kChapterStarts[std::size_t(clampedChapter(record))].titleIndex);
        slot.levelText = levelTextOf(record);
    } catch (const std::exception&) {
        // listed without chapter and level
    }
    formatTime(found.time, slot);
    return slot;
}

} // namespace

std::int16_t levelTextOf(const SaveRecord& record) {
    if (record.treasureHunt) return 49;
    return chapterLevelText(record.unit, clampedChapter(record));
}

std::vector<SlotInfo> listSlots(const std::filesystem::path& dir) {
    std::error_code error;
    std::filesystem::directory_iterator entries(dir, error);
    if (error) return {};
    std::vector<FoundSlot> found;
    for (const std::filesystem::directory_entry& entry : entries) {
        const std::filesystem::path file = entry.path().filename();
        if (file.extension().native() != kSlotExtension) continue;
        std::error_code timeError;
        std::filesystem::file_time_type time = entry.last_write_time(timeError);
        if (timeError) time = std::filesystem::file_time_type::min();
        found.push_back({time, file.stem().native()});
    }
    std::sort(found.begin(), found.end(), [](const FoundSlot& a, const FoundSlot& b) {
        if (a.time != b.time) return a.time > b.time;
        return a.name > b.name;
    });
    std::vector<SlotInfo> slots;
    slots.reserve(found.size());
    for (const FoundSlot& slot : found) slots.push_back(describe(slot, dir));
    return slots;
}

std::vector<SlotInfo> listSlots() {
    std::filesystem::path dir;
    try {
        dir = savesDir();
    } catch (const SaveError&) {
        return {};
    }
    return listSlots(dir);
}

} // namespace qz::save

namespace qz::app {

bool isNumberedSlot::operator()(const save::SlotInfo& slot) const {
    return slot.name == "savegame-" + std::to_string(number);
}

} // namespace qz::app
