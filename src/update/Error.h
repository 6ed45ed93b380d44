#pragma once

#include <stdexcept>

namespace qz::update {

/// The updater's exception: a standard runtime error whose text is the
/// message the launcher shows (after its own prefix). Messages are short
/// lower-case phrases naming the object first ("<path>: sha256 mismatch").
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Thrown by a transport that was asked to start at a non-zero offset and
/// whose server cannot serve from there; the download then starts over.
class RangeUnsupported : public Error {
public:
    using Error::Error;
};

} // namespace qz::update
