// Seeds of the uber object fuzz target: object files made by the test kit.
#include "Seeds.h"

#include "support/archive/Archive.h"
#include "support/level/Births.h"
#include "support/archive/Drm.h"
#include "support/archive/ObjectData.h"
#include "support/level/UberDoor.h"
#include "support/level/UberObject.h"

#include <string>

namespace qz::fuzzseeds {

namespace {

std::vector<uint8_t> uberObject(const testkit::UberObjectRecord& uber) {
    testkit::DrmFile file = testkit::objectDrm(testkit::ObjectData{});
    testkit::addUberObject(file, uber);
    return testkit::writeDrm(file);
}

} // namespace

void writeLoadUberObjectSeeds(const std::filesystem::path& dir) {
    testkit::writeFile(dir / "sample", uberObject(testkit::sampleUberObject()));

    testkit::UberObjectRecord cut = testkit::sampleUberObject();
    cut.parameters[1].size = 16;
    testkit::writeFile(dir / "cut-parameter", uberObject(cut));

    testkit::UberObjectRecord cyclic = testkit::sampleUberObject();
    cyclic.joints[1].second = 1;
    testkit::writeFile(dir / "cyclic-joint", uberObject(cyclic));

    testkit::writeFile(dir / "births", uberObject(testkit::birthPoints({{50, 0, 7}, {51, 255, -1}, {52, 1, 3}})));

    testkit::UberObjectRecord old = testkit::sampleUberObject();
    old.version = 78;
    testkit::writeFile(dir / "version-78", uberObject(old));
}

/// An uber object seed: the length byte and saved entry, the control
/// bytes (command, section trigger, damage, detached section), the file.
std::vector<uint8_t> placedUber(const std::string& saved, std::vector<uint8_t> control, const std::vector<uint8_t>& file) {
    std::vector<uint8_t> out{uint8_t(saved.size())};
    out.insert(out.end(), saved.begin(), saved.end());
    out.insert(out.end(), control.begin(), control.end());
    out.insert(out.end(), file.begin(), file.end());
    return out;
}

void writeUberObjectStateSeeds(const std::filesystem::path& dir) {
    const std::vector<uint8_t> door = testkit::writeDrm(testkit::sampleDoorFile());
    testkit::writeFile(dir / "door", placedUber("", {0, 1, 60, 1}, door));
    testkit::writeFile(dir / "door-saved",
                       placedUber(R"({"sections":[[0,-1,0,0,0,0,0,-1,0,1,false],[1,-1,0,0,0,0,0,0,0.5,1,false]],"fired":1,"commanded":0})",
                                  {0, 0x81, 0, 1}, door));
    // A block whose only section rests on a three-axis joint engaged by its
    // default state, with limits and a motor on x and y.
    testkit::UberObjectRecord block;
    testkit::UberJointRecord axes;
    axes.kind = 7;
    axes.bodyB = 0;
    axes.floats44 = {-100, -100, 0, 100, 100, 0, 10, 10, 0, 50, 50, 0};
    axes.byte92 = 3;
    axes.pair24 = {0.5f, 0.0f};
    block.joints = {axes};
    testkit::UberSectionRecord section;
    section.model = 0;
    testkit::UberStateRecord rest;
    rest.entries = {testkit::UberEntryRecord{.kind = 9, .value = 0, .pointers = {testkit::uberJoint(0)}}};
    section.states = {rest};
    block.sections = {section};
    testkit::writeFile(dir / "three-axis", placedUber(R"({"sections":[[0,-1,0,0,0,0,0,-1,0,1,false]],"fired":0,"commanded":0,"joints3":[[0,[1,2,0]]]})", {0, 0, 5, 0}, uberObject(block)));
}

} // namespace qz::fuzzseeds
