#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace qz::tools::sign {

/// Runs qz-sign on `args` (the arguments after the program name):
/// keygen, pubkey, manifest, sign or verify. `compiledKey` is the release
/// public key text built into the program (may be empty). Returns the exit
/// code: 0 success, 1 a command failed ("qz-sign: <message>" on `err`), 2 a
/// usage error (the usage text on `err`, or "qz-sign: missing value for
/// <option>").
int runSignTool(const std::vector<std::string>& args, std::string_view compiledKey, std::ostream& out, std::ostream& err);

} // namespace qz::tools::sign
