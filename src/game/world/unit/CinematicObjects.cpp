#include "game/world/unit/Chapters.h"
#include "game/world/unit/UnitRules.h"
#include "script/vm/ReadProgram.h"

#include <algorithm>

namespace qz::game {
namespace {

constexpr size_t kMinIdentifier = 4;
constexpr uint32_t kCinematicProperty = 3521;

bool identifierChar(uint8_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
bool printable(uint8_t c) { return c >= 0x20 && c <= 0x7E; }

bool chapterStart(const std::string& name) {
    return std::any_of(kChapterStarts.begin(), kChapterStarts.end(),
                       [&](const ChapterStart& c) { return c.unit == name; });
}

} // namespace

std::vector<std::string> chapterIdentifiers(const vrx::Drm& unit, unsigned section) {
    const vrx::ByteView data = unit.sections[section].data;
    std::vector<std::string> found;
    size_t i = 0;
    while (i < data.size) {
        if (!identifierChar(data.data[i])) {
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < data.size && identifierChar(data.data[i])) ++i;
        const bool startsClean = start == 0 || data.data[start - 1] == 0 || !printable(data.data[start - 1]);
        const bool terminated = i < data.size && data.data[i] == 0;
        if (!startsClean || !terminated || i - start < kMinIdentifier) continue;
        std::string word(reinterpret_cast<const char*>(data.data) + start, i - start);
        std::transform(word.begin(), word.end(), word.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
        if (chapterStart(word)) found.push_back(std::move(word));
    }
    return found;
}

std::string cinematicName(const vrx::Drm& unit, unsigned section, const std::vector<std::string>& cinematics) {
    const script::vm::ScriptClass program = script::vm::readProgram(unit, section);
    const auto property = std::find_if(program.fields.begin(), program.fields.end(), [](const script::Member& m) {
        return m.typeId == kCinematicProperty && m.hasValue;
    });
    if (property == program.fields.end() || property->value >= cinematics.size()) return {};
    return cinematics[property->value];
}

} // namespace qz::game
