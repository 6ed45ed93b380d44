#pragma once

#include <QString>

#include <filesystem>
#include <string>
#include <string_view>

namespace qz::launcher {

// Text crosses between Qt strings and the rest of the system only as UTF-8;
// paths are standard filesystem paths built from UTF-8.

/// A Qt string from UTF-8 bytes.
inline QString qs(std::string_view utf8) { return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())); }

/// A Qt string from a NUL-terminated UTF-8 text.
inline QString qs(const char* utf8) { return QString::fromUtf8(utf8); }

/// The UTF-8 bytes of a Qt string.
inline std::string utf8(const QString& text) { return text.toUtf8().toStdString(); }

/// A path's text.
inline QString pathText(const std::filesystem::path& path) { return qs(path.string()); }

/// The path a Qt string names.
inline std::filesystem::path toPath(const QString& text) { return std::filesystem::path(utf8(text)); }

/// A fixed C text followed by a Qt string, the form of every message made of
/// a prefix and a detail ("Saved " + path).
inline QString concat(const char* prefix, const QString& detail) { return qs(prefix) + detail; }

} // namespace qz::launcher
