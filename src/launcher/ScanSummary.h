#pragma once

#include <QString>

#include <nlohmann/json.hpp>

namespace qz::launcher {

/// The text the Game tab shows for an install manifest of
/// `qz::importer::scan`, and the verdict: `validated` becomes true exactly
/// when no problem was found (warnings do not count). The text starts with
/// "VALIDATION: OK" or "VALIDATION: PROBLEMS" and the problem lines, then the
/// warnings, then one detail line per fact (game directory, executable,
/// files, archives, hash databases, scan time). A missing key takes its
/// default; an archive set with an error (also a missing "patch.000") is a
/// problem. A value of another JSON type than the scanner writes
/// throws std::runtime_error "install manifest: <where> is not <kind>" (for
/// example "install manifest: archives[0].record_count is not an integer");
/// touches no widget or file.
QString scanSummary(const nlohmann::json& manifest, bool& validated);

} // namespace qz::launcher
