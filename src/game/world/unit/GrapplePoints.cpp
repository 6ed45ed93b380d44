#include "game/world/unit/IntroRecords.h"
#include "game/world/unit/UnitRules.h"
#include "script/vm/ReadProgram.h"
#include "vrx/FormatError.h"

namespace qz::game {
namespace {

constexpr int kMaxClassDepth = 16;
constexpr uint32_t kGrappleRecordTag = 1028;

bool contains(const std::string& name, const char* text) { return name.find(text) != std::string::npos; }

/// Whether the intro's script class derives from "uberobjectbase", looking
/// for each class of the chain first in the unit file, then in the object's
/// own file. A chain that ends, leaves both files, fails to read or runs
/// past 16 classes is not settled.
bool derivesFromUber(const vrx::Drm& unit, const formats::Intro& intro, const GrappleObject& object) {
    uint32_t id = uint32_t(scriptId(intro));
    for (int depth = 0; depth < kMaxClassDepth; ++depth) {
        const vrx::Drm* file = &unit;
        std::optional<unsigned> section = scriptSection(unit, id);
        if (!section && object.drm) {
            file = object.drm.get();
            section = scriptSection(*file, id);
        }
        if (!section) return false;
        script::vm::ScriptClass program;
        try {
            program = script::vm::readProgram(*file, *section);
        } catch (const vrx::FormatError&) {
            return false;
        }
        if (program.name == "uberobjectbase") return true;
        id = program.baseId;
        if (id == 0) return false;
    }
    return false;
}

uint8_t grappleKindByName(const std::string& name, const GrappleObject& object) {
    if (contains(name, "wall")) return 1;
    if (contains(name, "post")) return 2;
    if (contains(name, "ceiling")) return 0;
    return object.uberWithoutPull ? 0 : 3;
}

} // namespace

UnitData::GrapplePoint grapplePoint(const vrx::Drm& unit, const formats::Intro& intro, const std::string& name,
                                    const GrappleObject& object) {
    UnitData::GrapplePoint point;
    point.uid = intro.uid;
    point.model = object.model;
    if (!contains(name, "_grapple")) {
        point.kind = object.pullable ? 3 : 0;
        point.position = glm::vec3(intro.transform() * glm::vec4(object.point, 1.0f));
    } else {
        point.position = intro.position;
        const bool uber = !object.uberWithoutPull && scriptId(intro) != 0 && derivesFromUber(unit, intro, object);
        point.kind = uber ? 3 : grappleKindByName(name, object);
    }
    if (const std::optional<vrx::ByteView> record = introRecord(unit, intro, 16);
        record && record->readU32(0) == kGrappleRecordTag && record->readU8(4) != 0) {
        point.valueA = int32_t(record->readU32(8));
        point.valueB = int32_t(record->readU32(12));
    }
    return point;
}

} // namespace qz::game
