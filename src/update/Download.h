#pragma once

#include "update/Manifest.h"
#include "update/Transport.h"

#include <filesystem>
#include <functional>
#include <string>

namespace qz::update {

/// Receives progress lines; may be empty.
using Log = std::function<void(const std::string& line)>;

/// Brings one release file to `dest` and succeeds only when `dest` then holds
/// exactly `entry.size` bytes whose SHA-256 is `entry.sha256`, with exactly
/// the permission bits `mode`.
///
/// What an earlier attempt left in `dest` is continued with a range request
/// ("resuming <path> at byte <offset>"); a file longer than the entry is
/// emptied first; when the server cannot resume, the same call starts over
/// from byte 0 once. Progress: "downloading <path>: <percent>% (<MiB> of
/// <MiB> MiB)" on the first piece and on every change of the whole percent.
/// The body goes to disk piece by piece and is verified by reading the file
/// back, so bytes kept from earlier attempts are checked too.
///
/// Failures throw Error. A file proven wrong is removed: "<path>: server sent
/// more than <size> bytes", "<path>: size mismatch (<n> != <size>)",
/// "<path>: sha256 mismatch". Others keep it for the next attempt: "cannot
/// create <dest>: <system message>" (also for a symbolic link in its place),
/// "cannot truncate <dest>", "write failed: <dest>: <system message>", "fsync
/// failed: <dest>", "read failed: <dest>", the transport's own errors
/// (RangeUnsupported when a fresh transfer is refused a range it did not ask
/// for), "libsodium initialisation failed".
void download(const Transport& transport, const FileEntry& entry, const std::filesystem::path& dest, unsigned mode,
              const Log& log);

} // namespace qz::update
