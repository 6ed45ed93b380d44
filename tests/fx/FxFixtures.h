#pragma once

#include "fx/ParseObjectFx.h"
#include "support/archive/Drm.h"
#include "support/fx/FxRecords.h"
#include "vrx/Drm.h"

#include <string>
#include <vector>

namespace qz::fx::test {

inline vrx::Drm parse(const testkit::DrmFile& file) { return vrx::parseDrm(testkit::writeDrm(file)); }

/// A file whose section 0 is `effect` (and section 1 its records section
/// when it has one), followed by `others`.
inline testkit::DrmFile effectFile(const testkit::FxEffectSection& effect,
                                   const std::vector<testkit::DrmSection>& others = {}) {
    testkit::DrmFile file;
    file.sections = testkit::effectSections(effect);
    file.sections.insert(file.sections.end(), others.begin(), others.end());
    return file;
}

/// The effects of section 0 of `file` read as an effect section alone.
struct Parsed {
    ObjectFx fx;
    std::vector<std::string> warnings;
};

inline Parsed parseEffects(const testkit::DrmFile& file) {
    const vrx::Drm drm = parse(file);
    Parsed p;
    p.fx = parseObjectFx(drm, -1, 0, -1, &p.warnings);
    return p;
}

inline Parsed parseEffects(const testkit::FxEffectSection& effect, const std::vector<testkit::DrmSection>& others = {}) {
    return parseEffects(effectFile(effect, others));
}

} // namespace qz::fx::test
