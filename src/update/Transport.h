#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace qz::update {

/// Receives consecutive pieces of a body, each exactly once, in order.
using Sink = std::function<void(std::span<const char> piece)>;

/// Fetches one address. The contract every implementation keeps:
/// 1. fetch the resource from byte `offset` (0: from the start);
/// 2. hand the bytes to `sink` in order, in pieces of any size;
/// 3. never hand over a piece that would take `offset` plus the bytes handed
///    over past `cap`: fail instead;
/// 4. return once the resource has been delivered to its end;
/// 5. with a non-zero `offset` the server cannot serve from: throw
///    RangeUnsupported;
/// 6. any other failure throws Error, whose text begins with the address;
/// 7. an exception from `sink` stops the transfer and reaches the caller
///    unchanged.
using Transport = std::function<void(const std::string& url, uint64_t offset, uint64_t cap, const Sink& sink)>;

/// The whole body of `url` (one transport call from offset 0 with `cap`).
/// Throws Error "<url>: more than <cap> bytes" when the body passes the cap,
/// and whatever the transport throws; an empty transport throws
/// std::bad_function_call.
std::vector<char> fetchAll(const Transport& transport, const std::string& url, uint64_t cap);

} // namespace qz::update
