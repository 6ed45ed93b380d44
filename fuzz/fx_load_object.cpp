// Fuzzes the effect library on an object file: the input is "pc-w\fuzz.drm"
// of a bigfile.000 that also holds the default particle textures, in a
// directory private to the process. The library loads its effects, its base
// data words and its weather parameters; nothing may leave it, and a second
// load gives the same result without a new warning.
#include "Check.h"
#include "ScratchDirectory.h"
#include "fx/EffectLibrary.h"
#include "support/archive/Archive.h"
#include "support/fx/FxObject.h"
#include "vrx/BigfileSet.h"
#include "vrx/FormatError.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using namespace qz;
using fuzz::check;

const std::vector<uint8_t>& particleLibrary() {
    static const std::vector<uint8_t> bytes = testkit::writeDrm(testkit::particleLibraryDrm());
    return bytes;
}

/// A stand-in for the physics model: throws for some files.
physics::ObjectPhysics model(const vrx::Drm& drm, int) {
    if (drm.sections.size() % 4 == 1) throw vrx::FormatError("physics: model DTP 2 missing");
    physics::ObjectPhysics m;
    m.segments.assign(2, glm::mat4(1.0f));
    m.markers.push_back({1, 3, glm::vec3(1.0f), glm::vec3(0.25f)});
    return m;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const testkit::TempDir& dir = fuzz::scratchDirectory();
    testkit::writeArchive(dir / "bigfile.000", {{"pc-w\\fuzz.drm", std::vector<uint8_t>(data, data + size)},
                                                {"pc-w\\particle.drm", particleLibrary()}});
    const vrx::BigfileSet archives(dir.path(), 1);
    fx::EffectLibrary library(&archives, model);
    std::vector<std::string> warnings;
    const auto fx = library.loadObjectFx("fuzz", &warnings);
    const size_t reported = warnings.size();
    check(library.loadObjectFx("fuzz", &warnings) == fx && warnings.size() == reported);
    if (fx) check(fx->name_ == "fuzz" && fx->drm_ != nullptr);
    for (uint64_t offset : {uint64_t(0), uint64_t(size), uint64_t(0xFFFFFFFFu)}) library.objectWord("fuzz", offset);
    const fx::WeatherParams* weather = library.weatherParams("fuzz", &warnings);
    check(library.weatherParams("fuzz", &warnings) == weather);
    check(library.textures().size() == library.textureIds().size());
    for (const scene::Texture& t : library.textures()) check(!t.levels.empty() && !t.name.empty());
    return 0;
}
