#pragma once

// The save file: one header line and the JSON body.
//
//   "QZSAVE" SP version SP crc32 SP size LF body
//
// The version is 3 when written (1, 2 and 3 are read), the CRC-32 (zlib's,
// initial value 0) of the body is 8 lower-case hex digits, the size is the
// body's byte count in decimal. A damaged, truncated or foreign file is
// refused before any of its JSON is parsed.

#include "save/SaveRecord.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace qz::save {

/// The body layout version the writer writes.
inline constexpr int kSaveVersion = 3;

/// The longest header text (the bytes before the line feed) a reader takes.
inline constexpr std::size_t kMaxSaveHeader = 64;

/// The whole file for `body`: its header line, then the body as it stands.
std::string saveFileBytes(std::string_view body);

/// The record of a whole save file's bytes: the header checks, the body
/// parsed (nesting bounded), older versions brought up to version 3, then
/// parseSaveBody. Throws SaveError: "no save header", "not an Quillmoor
/// save", "unsupported save version <v>", "body is <n> bytes, header says
/// <m> (truncated?)", "checksum mismatch (corrupt save)", "body is not a
/// JSON object", "bad save data: <the JSON library's message>" and the body
/// parser's own messages.
SaveRecord parseSaveBytes(std::string_view bytes);

/// parseSaveBytes of the file at `path`; SaveError "cannot open <path>" when
/// it cannot be read.
SaveRecord parseSaveFile(const std::filesystem::path& path);

/// parseSaveFile of `path`, else, after a SaveError, of `path` + ".bak".
/// `fromBackup`, when given, is cleared first and set when the record came
/// from the backup. When both fail: SaveError "<first message>; backup:
/// <backup's message>". Other exceptions pass at once.
SaveRecord readSaveWithBackup(const std::filesystem::path& path, bool* fromBackup = nullptr);

} // namespace qz::save
