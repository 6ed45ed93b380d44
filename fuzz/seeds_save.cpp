// Seeds of the save fuzz targets: save files of each version and near-valid
// ones stopping at each header check, profiles, vectors and markup
// references.
#include "Seeds.h"

#include "support/settings/SettingsFiles.h"

#include <zlib.h>

#include <cstdio>
#include <string>

namespace qz::fuzzseeds {
namespace {

/// A save file of `body` with the header of `version`.
std::string saveFile(int version, const std::string& body) {
    char header[64];
    const unsigned long crc = ::crc32(0L, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()));
    std::snprintf(header, sizeof header, "QZSAVE %d %08lx %zu\n", version, crc, body.size());
    return header + body;
}

} // namespace

void writeParseSaveFileSeeds(const std::filesystem::path& dir) {
    using testkit::writeTextFile;
    const std::string minimal = R"({"unit":"l2_a","player":{"state":"idle","pos":[1,2,3],"yaw":0.5}})";
    const std::string full = R"({"unit":"l4_pool_a","ticks":12,"chapter":4,"player":{"state":"polehang","pos":[0.1,0,-2],
        "yaw":1.5,"vel":[3,-4.25,0.5],"clip":"ng_pole","clipTime":2.125,"clipRate":0.75,"loop":false,
        "ledge":{"unit":"l4_pool_a","index":3,"seg":2,"t":0.5,"side":-1},"runJump":true,"regrabCooldown":0.25,
        "water":{"unit":"@77","index":4},"pitch":-0.125,"fallStartZ":12.5,"controller":{"buttons":[1,2]}},
        "camera":{"yaw":0.3,"pitch":-0.25},"runtime":{"playerUnit":"l4_pool_a","hingeLimits":{}},
        "checkpoint":{"unit":"l4_pool_a","id":7},"checkpointSave":{"ticks":5,"collected":[],"born":[],
        "found":[0,0,0],"grenades":1,"flashlight":false,"script":{},"enemies":{},"vehicles":{},"combat":{},
        "objects":{},"runtime":{"playerUnit":"l2_a","hingeLimits":null}},"collected":[-3,5,12],"born":[],
        "found":[1,2,3],"grenades":2,"flashlight":true,"treasureHunt":false,"outfit":"vessra_wet",
        "health":87.5,"tailoring":[0,1,2,2,0],"script":{"a":1},"enemies":null,"vehicles":{"bikes":[]},
        "combat":null,"objects":{},"reveal":{"l4_pool_a":[[1,2,3],[4,5,6]],"l4_pool_b":[]}})";
    writeTextFile(dir / "minimal", saveFile(3, minimal));
    writeTextFile(dir / "full", saveFile(3, full));
    writeTextFile(dir / "version1",
                  saveFile(1, R"({"unit":"pool","player":{"state":"idle","pos":[0,0,0],"yaw":0},"checkpoint":7})"));
    writeTextFile(dir / "version2", saveFile(2, full));
    writeTextFile(dir / "no-header", minimal);
    writeTextFile(dir / "bad-crc", "QZSAVE 3 00000000 2\n{}");
    writeTextFile(dir / "bad-size", "QZSAVE 3 a3a6bf43 3\n{}");
    writeTextFile(dir / "array", saveFile(3, "[1,2]"));
    writeTextFile(dir / "deep", saveFile(3, R"({"unit":"a","player":{"state":"idle","pos":[0,0,0],"yaw":0},"script":{"x":)" +
                                                 std::string(300, '[') + std::string(300, ']') + "}}"));
}

void writeReadProfileSeeds(const std::filesystem::path& dir) {
    using testkit::writeTextFile;
    writeTextFile(dir / "full", R"({"chapters":4294967295,"finished":true,"outfit":"vessra_wet","relics":true,"treasures":false})");
    writeTextFile(dir / "empty-object", "{}");
    writeTextFile(dir / "bad-flag", R"({"finished":1})");
    writeTextFile(dir / "bad-outfit", R"({"outfit":"Vessra-Wet"})");
    writeTextFile(dir / "trailing", R"({"chapters":5} x)");
}

void writeReadVec3Seeds(const std::filesystem::path& dir) {
    using testkit::writeTextFile;
    writeTextFile(dir / "ints", "[1, 2, 3]");
    writeTextFile(dir / "mixed", "[true, false, 2.5]");
    writeTextFile(dir / "two", "[1, 2]");
    writeTextFile(dir / "string", R"([1, "2", 3])");
    writeTextFile(dir / "object", R"({"x": 1, "y": 2, "z": 3})");
}

void writeResolveMarkupRefSeeds(const std::filesystem::path& dir) {
    using testkit::writeTextFile;
    writeTextFile(dir / "unit", R"(["l2_b", 2])");
    writeTextFile(dir / "object", R"(["@77", 4])");
    writeTextFile(dir / "object-missing", R"(["@78", 4])");
    writeTextFile(dir / "not-loaded", R"(["l3_x", 0])");
    writeTextFile(dir / "null", "null");
    writeTextFile(dir / "bad-index", R"(["l2_a", "0"])");
}

} // namespace qz::fuzzseeds
