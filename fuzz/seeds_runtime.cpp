// Seeds of the world runtime part's fuzz target: a whole runtime object for
// the target's World (a spline camera on the room's first record, an anchor
// in the hall, hair of three points, three bones, two layers, water and
// zones) and near-valid ones stopping at the checks of each part.
#include "Seeds.h"

#include "support/settings/SettingsFiles.h"

#include <string>

namespace qz::fuzzseeds {
namespace {

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

} // namespace

void writeLoadRuntimeSeeds(const std::filesystem::path& dir) {
    using testkit::writeTextFile;
    const std::string follower = "[1,1,0,1.25,0.5,1,[60,0,500],2]";
    const std::string orbit =
        R"([[1500,-900,700],1264.2,321,true,2.9,-0.3,[[0,63.2,316],[3.16,126.4,252.8],1.57,-0.96,0.96],)"
        R"([[0,0,142.2],[3.16,126.4,252.8],3.14,-1.2,0.7],11,0.75,12,[0.1,0.2,0.3,0.4,0.5,0.6,0.7,0.8,0.9,1],)"
        R"([1100,-600,300],[50,4100,20],["hall",1],[15,11,1.25,-0.5,-1,1,0.125],[16,-1,0.25,0.5,0,-1,0.25],0.4])";
    const std::string camera =
        R"({"position":[1234.5,-600.25,900],"target":[1300,-500,800],"yaw":0.1,"pitch":-0.33,"up":[0,0.6,0.8],)"
        R"("fov":55.5,"focus":[1100,-590,440],"orbit":)" +
        orbit +
        R"(,"spline":{"unit":"room","index":0,"value":4294967293,"camera":)" + follower +
        R"(,"target":[1,1,0,1.25,0.3,0,[0,900,520],0],"ended":false,"notified":false,"held":0,)"
        R"("fov":[0,40,0,0,1.3,0]},"blendOut":0.125,"blendFrom":[[1.5,2.5,3.5],[4,5,6],[0,0,1],48]})";
    const std::string full =
        R"({"camera":)" + camera +
        R"(,"hair":[[0,0.3,10],[1,0.3,10],[2,0.3,10],[0,0.1,11],[1,0.1,11],[2,0.1,11],[0,-0.2,12],[1,-0.2,12],)"
        R"([2,-0.2,12]],"playerUnit":"room","air":0.3,"submerged":true,"hingeLimits":[[[4,-0.5],[9,-0.33]],)"
        R"([[4,0.5],[12,2]]],"limitsOff":[9,31],"anim":[["ng_run",0.333,0.5,1,0.1,true,false,null,0.25,true],)"
        R"([null,2.5,0,1.5,-1,false,true,"ng_swim",0.75,false]],"aimTime":0.1,"bones":[)" +
        std::string("1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1,1,0,0,0,0,1,0,0,0,0,1,0,5,6,7,1,1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1") +
        R"(],"water":[[5,-120.5,0.25,0.5,-2,300,0.1,[1,2,3],[-4,-5,-6]],[9,10,0,0,0,0,0,[0,0,0],[0,0,1]]],)"
        R"("waterDamage":[[2,25,30],[7,0.1,1.5]]})";
    writeTextFile(dir / "full", full);
    writeTextFile(dir / "orbit-15", replaced(full, R"(,[15,11,1.25,-0.5,-1,1,0.125],[16,-1,0.25,0.5,0,-1,0.25],0.4])", "]"));
    writeTextFile(dir / "speed-history-9", replaced(full, "[0.1,0.2,", "[0.2,"));
    writeTextFile(dir / "no-spline", replaced(full, R"("spline":{"unit":"room")", R"("spline":null,"x":{"unit":"room")"));
    writeTextFile(dir / "spline-elsewhere", replaced(full, R"("unit":"room")", R"("unit":"crypt")"));
    writeTextFile(dir / "no-up", replaced(full, R"("up":[0,0.6,0.8],"fov":55.5,)", ""));
    writeTextFile(dir / "bad-water", replaced(full, "[9,10,0,0,0,0,0,", "[9,10,0,0,0,0,"));
    writeTextFile(dir / "bad-limits", replaced(full, R"("hingeLimits":[[[4,-0.5],[9,-0.33]],)", R"("hingeLimits":[)"));
    writeTextFile(dir / "water-only", R"({"hingeLimits":[[],[]],"water":[[6,1,0,0,0,0,0,[0,0,0],[0,0,0]]]})");
    writeTextFile(dir / "not-object", "[1,2,3]");
}

} // namespace qz::fuzzseeds
