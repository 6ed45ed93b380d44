#include "support/cine/CineAnimInfo.h"

#include "support/level/LevelUnit.h"
#include "support/archive/ObjectData.h"

#include <stdexcept>

namespace qz::testkit {

DrmFile globalAnimInfoDrm(const GlobalAnimInfoSpec& spec) {
    ObjectData object;
    object.objectId = 400;
    object.baseId = 401;
    DrmFile file = objectDrm(object);
    DrmSection& base = file.sections[kObjectBaseIndex];
    if (base.data.size() < 204) base.data.resize(204, 0);
    if (spec.recordPointer) base.crossPointers.push_back({200, kAnimInfoRecordSection, spec.recordAt});

    Bytes record;
    record.zeros(spec.recordAt);
    Bytes g;
    g.zeros(20);
    for (uint32_t id : spec.lightIds) g.u32(id); // G + 20 .. G + 100
    g.u32(0).u32(spec.filterId);                  // G + 104
    std::vector<uint8_t> body = std::move(g).data();
    body.resize(spec.recordBytes, 0);
    record.raw(body);
    DrmSection section;
    section.type = 7;
    section.id = 500;
    section.data = std::move(record).data();
    if (file.sections.size() != kAnimInfoRecordSection) throw std::logic_error("object file layout changed");
    file.sections.push_back(std::move(section));
    file.sections.insert(file.sections.end(), spec.sections.begin(), spec.sections.end());
    return file;
}

void addUnitCinematicTable(ComposedLevelUnit& unit, const UnitCinematicTable& table) {
    if (!unit.layout.settings) throw std::logic_error("the unit has no settings record");
    const Place settings = *unit.layout.settings;
    DrmSection& section = unit.file.sections[settings.section];
    Bytes patch(section.data);
    patch.putU32(settings.offset + 476, table.count.value_or(uint32_t(table.names.size())));
    section.data = std::move(patch).data();

    const Place entries = append(unit.file, 0, std::vector<uint8_t>(4 * table.names.size(), 0));
    if (table.tablePointer) pointTo(unit.file, settings.section, settings.offset + 648, entries);
    for (size_t i = 0; i < table.names.size(); ++i) {
        if (!table.names[i]) continue;
        const bool last = i + 1 == table.names.size();
        Bytes name;
        name.str(*table.names[i], !(last && table.lastNameUnterminated));
        // An unterminated name is appended unpadded, so that it ends the section.
        DrmSection& s0 = unit.file.sections[0];
        while (s0.data.size() % 4 != 0) s0.data.push_back(0);
        const Place at{0, uint32_t(s0.data.size())};
        s0.data.insert(s0.data.end(), name.data().begin(), name.data().end());
        pointTo(unit.file, 0, entries.offset + uint32_t(4 * i), at);
    }
}

} // namespace qz::testkit
