#include "game/ai/EnemyTypeCache.h"
#include "formats/ObjectList.h"

#include "game/ai/EnemyFiles.h"
#include "support/archive/ObjectData.h"

#include <gtest/gtest.h>

namespace qz::game::ai {
namespace {

using testkit::EnemyFixture;

/// Archives of enemy objects by name, each built by `make`.
class TypeArchive {
public:
    void add(const std::string& name, EnemyFixture& f) { files_.emplace_back("pc-w\\" + name + ".drm", f.bytes()); }
    void addObjectList() {
        const std::string text = testkit::writeObjectList({{30, "wp_gun"}});
        files_.emplace_back("\\cr8\\pc-w\\objectlist.txt", std::vector<uint8_t>(text.begin(), text.end()));
    }
    const vrx::BigfileSet& set() {
        if (!archive_) archive_ = std::make_unique<testkit::GameFiles>(files_);
        return archive_->set();
    }

private:
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files_;
    std::unique_ptr<testkit::GameFiles> archive_;
};

/// An enemy with the clips to stand, run and die, and one attack record:
/// melee (an attack clip) or ranged (a fire clip only).
EnemyFixture enemy(bool melee, bool run, uint16_t weapon) {
    EnemyFixture f;
    f.clips({"idle", "death"});
    if (run) f.clip("run");
    if (melee) f.clip("simple_attack");
    f.slot(104, testkit::attackRecord({.fire = f.ref("fire_burst")}));
    if (weapon != 0) f.slot(32, testkit::weaponRecord(weapon, 0));
    return f;
}

TEST(EnemyTypeCache, AcceptsTypesThatCanAct) {
    TypeArchive archive;
    EnemyFixture melee = enemy(true, true, 0), ranged = enemy(false, true, 30), unarmed = enemy(false, true, 0),
                 noRun = enemy(true, false, 0);
    archive.add("melee", melee);
    archive.add("ranged", ranged);
    archive.add("unarmed", unarmed);
    archive.add("norun", noRun);
    archive.addObjectList();
    EnemyTypeCache cache;
    std::vector<std::string> warnings;
    const std::optional<formats::ObjectNames> names = formats::readObjectList(archive.set());
    const auto get = [&](const std::string& name) {
        return cachedEnemyType(cache, &archive.set(), names ? &*names : nullptr, warnings, name);
    };
    EXPECT_NE(get("melee"), nullptr);
    const auto r = get("ranged");
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->canShoot());
    EXPECT_EQ(get("unarmed"), nullptr);
    EXPECT_EQ(get("norun"), nullptr);
    EXPECT_EQ(get("missing"), nullptr);
    // Asked again: the same type, the same refusals, no new warning.
    EXPECT_EQ(get("ranged"), r);
    EXPECT_EQ(get("norun"), nullptr);
    EXPECT_EQ(get("missing"), nullptr);
    const std::string refused = ": no idle/run/death clip with an attack clip or fire record; not spawned";
    EXPECT_EQ(warnings, (std::vector<std::string>{"enemy unarmed" + refused, "enemy norun" + refused,
                                                  "enemy missing: pc-w\\missing.drm not in bigfile"}));
    EXPECT_EQ(cache.size(), 5u);
    EXPECT_EQ(cache.at("norun"), nullptr);
}

TEST(EnemyTypeCache, LoadErrorsBecomeOneWarning) {
    TypeArchive archive;
    EnemyFixture bad = enemy(true, true, 0);
    bad.data().magic = 1;
    archive.add("bad", bad);
    EnemyTypeCache cache;
    std::vector<std::string> warnings;
    EXPECT_EQ(cachedEnemyType(cache, &archive.set(), nullptr, warnings, "bad"), nullptr);
    EXPECT_EQ(cachedEnemyType(cache, &archive.set(), nullptr, warnings, "bad"), nullptr);
    EXPECT_EQ(warnings, (std::vector<std::string>{"enemy bad: bad: enemy data magic mismatch"}));
}

TEST(EnemyTypeCache, WithoutArchivesEveryNameStaysRefused) {
    EnemyTypeCache cache;
    std::vector<std::string> warnings;
    EXPECT_EQ(cachedEnemyType(cache, nullptr, nullptr, warnings, "grunt"), nullptr);
    TypeArchive archive;
    EnemyFixture grunt = enemy(true, true, 0);
    archive.add("grunt", grunt);
    // Once refused, the name is not retried even when the archives appear.
    EXPECT_EQ(cachedEnemyType(cache, &archive.set(), nullptr, warnings, "grunt"), nullptr);
    EXPECT_TRUE(warnings.empty());
    EXPECT_TRUE(cache.contains("grunt"));
}

} // namespace
} // namespace qz::game::ai
