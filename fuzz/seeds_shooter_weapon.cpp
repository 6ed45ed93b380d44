// Seeds of the scripted weapons: the sample range's turret, its projectile
// and an object list naming it; and the same with the projectile cut short.
#include "formats/ObjectList.h"
#include "support/anim/GameObject.h"
#include "support/archive/Archive.h"
#include "support/archive/ObjectData.h"
#include "support/sample/SampleRange.h"

#include <filesystem>
#include <string>
#include <vector>

namespace qz::fuzzseeds {

namespace {

void appendPart(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes) {
    out.push_back(uint8_t(bytes.size() & 0xFF));
    out.push_back(uint8_t(bytes.size() >> 8));
    out.insert(out.end(), bytes.begin(), bytes.end());
}

std::vector<uint8_t> objectFile(testkit::GameRecord record) {
    testkit::GameObjectFile object;
    object.record = std::move(record);
    return testkit::gameObjectBytes(object);
}

} // namespace

void writeShooterWeaponSeeds(const std::filesystem::path& dir) {
    const std::string list = testkit::writeObjectList({{841, "pr_fuzz"}});
    const std::vector<uint8_t> listBytes(list.begin(), list.end());
    const std::vector<uint8_t> shooter = objectFile(testkit::turretShooterRecord(841, 50.0f));
    std::vector<uint8_t> projectile = objectFile(testkit::turretProjectileRecord());
    std::vector<uint8_t> whole;
    appendPart(whole, shooter);
    appendPart(whole, projectile);
    appendPart(whole, listBytes);
    testkit::writeFile(dir / "turret", whole);
    testkit::GameRecord cut;
    cut.bytes.zeros(80).putU32(24, 2).putU32(68, 2);
    std::vector<uint8_t> shortOne;
    appendPart(shortOne, shooter);
    appendPart(shortOne, objectFile(cut));
    appendPart(shortOne, listBytes);
    testkit::writeFile(dir / "short-projectile", shortOne);
}

} // namespace qz::fuzzseeds
