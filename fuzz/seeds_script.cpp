// Seeds of the script fuzz targets: section files written by the script
// assembler.
#include "Seeds.h"

#include "support/ScriptAssembler.h"

#include <fstream>
#include <string>
#include <vector>

namespace qz::fuzzseeds {
namespace {

namespace sa = testkit::script;

void write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

/// Two classes: a base with natives and a state table, and a derived class
/// whose handlers call across sections and carry every operand kind.
std::vector<sa::ClassDef> scriptClasses() {
    sa::ClassDef base;
    base.id = 3566;
    base.name = "corebase";
    base.fields = {sa::member(1, 4, sa::inPlace(3)), sa::member(11, 8, sa::named(7, "channel", {1, 2, 3}), 3566)};
    base.functions = {sa::nativeFunction(1, {4}, 1), sa::body({sa::op(3, 1), sa::op(0x7B)})};
    base.states = {sa::function(1), std::nullopt};
    base.events = {0, -1};
    sa::ClassDef derived;
    derived.id = 600;
    derived.name = "instance";
    derived.baseId = 3566;
    sa::MemberDef typed = sa::member(0x8A, 12);
    typed.typeRecord = true;
    typed.recordTypeId = 3566;
    typed.elementTypeId = 600;
    derived.fields = {typed, sa::member(3, 16, sa::pointed(9))};
    derived.functions = {
        sa::handler(0, {sa::op(5), sa::text("hello"), sa::op(2), sa::plain(42), sa::op(0x66),
                        sa::pointer(sa::function(0, 0)), sa::idRef(3566, 3), sa::op(0x7E), sa::idRef(600), sa::op(0x80)},
                    {4, 8}, 1),
        sa::handler(2, {sa::op(0x65), sa::pointer(sa::function(0, 0)), sa::op(0x80), sa::op(0x63, -3)}),
    };
    derived.functions[0].locals = {sa::member(1, 0, sa::inPlace(1), 3566)};
    return {base, derived};
}

} // namespace

void writeReadProgramSeeds(const std::filesystem::path& dir) {
    const std::vector<sa::ClassDef> classes = scriptClasses();
    write(dir / "two_classes.drm", sa::assembleBytes(classes));
    write(dir / "one_class.drm", sa::assembleBytes({classes[1]}));
    sa::ClassDef empty;
    empty.id = 1;
    write(dir / "empty_class.drm", sa::assembleBytes({empty}));
}

} // namespace qz::fuzzseeds
