// 10,000 seeded random programs against the digests of their runs kept in
// data/random_programs.txt (written by qz-record-random-programs): whatever
// changes inside the machine, every program must leave the same fields,
// frames, calls, fault texts and step counts.
#include "support/script/MachineRun.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace qz::script::vm {
namespace {

namespace sa = testkit::script;

constexpr uint64_t kPrograms = 10000;
constexpr uint64_t kShards = 10;

struct Expected {
    uint64_t digest = 0;
    uint64_t steps = 0;
};

/// The kept digests, one line per seed: "<digest in hex> <steps>".
const std::vector<Expected>& expected() {
    static const std::vector<Expected> lines = [] {
        std::vector<Expected> out;
        std::ifstream in(QZ_RANDOM_PROGRAMS);
        std::string line;
        while (std::getline(in, line)) {
            Expected e;
            if (std::sscanf(line.c_str(), "%" SCNx64 " %" SCNu64, &e.digest, &e.steps) == 2) out.push_back(e);
        }
        return out;
    }();
    return lines;
}

class RandomPrograms : public testing::TestWithParam<uint64_t> {};

TEST_P(RandomPrograms, RunAsTheyDidWhenRecorded) {
    ASSERT_EQ(expected().size(), kPrograms) << QZ_RANDOM_PROGRAMS;
    int mismatches = 0;
    for (uint64_t seed = GetParam(); seed < kPrograms; seed += kShards) {
        const sa::RunDigest got = sa::runRandomProgram(seed);
        const Expected& want = expected()[seed];
        if (got.digest == want.digest && got.steps == want.steps) continue;
        ADD_FAILURE() << "seed " << seed << ": digest " << std::hex << got.digest << " steps " << std::dec << got.steps
                      << ", recorded " << std::hex << want.digest << " steps " << std::dec << want.steps;
        if (++mismatches == 10) break;
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, RandomPrograms, testing::Range<uint64_t>(0, kShards));

} // namespace
} // namespace qz::script::vm
