#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace qz::formats {

/// Bounds the record bytes that one reader call decodes from a span of data.
///
/// Every array is tested against its section before it is read, but records
/// may name the same array many times over (a thousand splines sharing one
/// segment array, overlapping nodes). Each array a reader decodes takes its
/// bytes from the budget, which holds kFactor times the size of the data the
/// records lie in; files whose arrays do not overlap never come near it.
class ReadBudget {
public:
    static constexpr uint64_t kFactor = 4;

    /// A budget of kFactor x `bytes`; `message` is the FormatError text.
    ReadBudget(uint64_t bytes, std::string message) : left_(bytes * kFactor), message_(std::move(message)) {}

    /// Takes `count` x `elementBytes` bytes (count below 2^32, element below
    /// 2^31); throws FormatError with the message when they are not left.
    void take(uint64_t count, uint64_t elementBytes);

private:
    uint64_t left_;
    std::string message_;
};

} // namespace qz::formats
