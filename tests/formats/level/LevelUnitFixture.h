#pragma once

#include "formats/level/Intro.h"
#include "formats/level/SectionReaderCache.h"
#include "formats/level/UnitReads.h"
#include "support/archive/Bytes.h"
#include "support/archive/Drm.h"
#include "support/level/LevelUnit.h"

#include <cstdint>

namespace qz::formats::test {

/// Section 0 of a small unit file: a general section whose first 360 bytes
/// are the unit data; lists and records are appended after it.
inline constexpr uint32_t kUnitDataBytes = 360;

inline testkit::DrmFile unitFile(unsigned extraDtpSections = 1) {
    testkit::DrmFile file;
    file.sections.resize(1 + extraDtpSections);
    file.sections[0].type = 0;
    file.sections[0].data.resize(kUnitDataBytes);
    for (unsigned i = 1; i <= extraDtpSections; ++i) {
        file.sections[i].type = 7;
        file.sections[i].id = 100 + i;
    }
    return file;
}

/// Writes a count at `countAt` of the unit data and points the slot after it
/// at `list`.
inline void unitList(testkit::DrmFile& file, uint32_t countAt, uint32_t count, testkit::Place list) {
    testkit::Bytes b(std::move(file.sections[0].data));
    b.putU32(countAt, count);
    file.sections[0].data = std::move(b).data();
    testkit::pointTo(file, 0, countAt + 4, list);
}

/// The parsed file with its reader cache and the intro context a level loader
/// builds: unit data at offset 0 of section 0, the planner base from slot 284.
struct ParsedUnit {
    explicit ParsedUnit(const testkit::DrmFile& file, glm::vec3 origin = glm::vec3(0.0f))
        : drm(vrx::parseDrm(testkit::writeDrm(file))), readers(drm),
          context{readers, optionalPointer(readers.emplace(0), 284), {0, 0}, origin} {}
    ParsedUnit(const ParsedUnit&) = delete;
    ParsedUnit& operator=(const ParsedUnit&) = delete;

    vrx::Drm drm;
    SectionReaderCache readers;
    IntroContext context;
};

} // namespace qz::formats::test
