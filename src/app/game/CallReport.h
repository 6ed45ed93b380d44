#pragma once

// "--report-objects": the script calls that involve a listed object, in the
// order first seen, and the exit report's "calls" line.

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace qz::app {

/// One recorded call: the called object's uid and the call number.
struct RecordedCall {
    int32_t callee = 0;
    int16_t number = 0;
    friend bool operator==(const RecordedCall&, const RecordedCall&) = default;
};

/// The calls seen so far, each (callee, number) pair once, first-seen order.
struct CallList {
    std::vector<RecordedCall> calls;

    /// The script runtime's call observer: records (callee, number) when
    /// the caller or the callee is in `listed` and the pair is new.
    void observe(std::span<const int32_t> listed, int32_t caller, int32_t callee, int16_t number);

    /// "qz-game: calls" then " <uid>:<number>" per call, or " none"; a newline.
    std::string line() const;
};

} // namespace qz::app
