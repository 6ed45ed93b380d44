// Seeds of the hosted types (the sample crate's file, one with its event
// sections cut short) and of the saved melee record (a reset record, a
// running kick with tracked objects, a knock-down and a bad move).
#include "support/anim/GameObject.h"
#include "support/archive/Archive.h"
#include "support/sample/SampleMelee.h"

#include <filesystem>
#include <string>
#include <vector>

namespace qz::fuzzseeds {

void writeHostedTypeSeeds(const std::filesystem::path& dir) {
    testkit::GameObjectFile crate = testkit::crateObject();
    testkit::writeFile(dir / "crate", testkit::gameObjectBytes(crate));
    testkit::GameObjectFile many = crate;
    many.animationCount = 8193;
    testkit::writeFile(dir / "count-8193", testkit::gameObjectBytes(many));
    for (testkit::DrmSection& s : crate.sections)
        if (s.type == 7 && s.data.size() > 6) s.data.resize(6); // the event sections
    testkit::writeFile(dir / "cut-events", testkit::gameObjectBytes(crate));
}

void writeMeleeStateSeeds(const std::filesystem::path& dir) {
    const auto save = [&](const char* name, const std::string& text) {
        testkit::writeFile(dir / name, std::vector<uint8_t>(text.begin(), text.end()));
    };
    save("reset", R"({"move":0,"target":0,"object":0,"landed":false,"sprint":false,"phase":0,"vel":[0,0,0],)"
                  R"("timer":0,"swallow":false,"held":[false,false,false,false],"thrown":[],"launch":[],"lastPos":[]})");
    save("kick", R"({"move":1,"target":-2,"object":1041,"landed":true,"sprint":true,"phase":0,"vel":[0,0,0],)"
                 R"("timer":0,"swallow":true,"held":[true,false,false,true],"thrown":[[1040,1.25]],)"
                 R"("launch":[[1040,[1611.885,0,1611.885]]],"lastPos":[[1040,[-1483.3,1500,80]]]})");
    save("knocked", R"({"move":9,"target":1,"phase":1,"timer":0.4,"vel":[300,0,0]})");
    save("bad-move", R"({"move":10})");
}

} // namespace qz::fuzzseeds
