#pragma once

// A program's option parser run in-process on a command line, with what it
// wrote to standard error captured (Google Test's stderr capture).

#include "support/process/ArgVector.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace qz::testkit {

template <class Options>
struct ParsedCommandLine {
    bool ok = false;     ///< what the parser returned
    std::string errors;  ///< what it wrote to standard error
    Options options;     ///< the record it filled, from default construction
};

/// Runs `parser(argc, argv, options)` on `program` followed by `args`.
template <class Options, class Parser>
ParsedCommandLine<Options> parseCapturing(std::string_view program, const std::vector<std::string>& args,
                                            Parser parser) {
    ArgVector argv(program, args);
    ParsedCommandLine<Options> result;
    ::testing::internal::CaptureStderr();
    result.ok = parser(argv.argc(), argv.argv(), result.options);
    result.errors = ::testing::internal::GetCapturedStderr();
    return result;
}

} // namespace qz::testkit
