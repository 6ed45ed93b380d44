#pragma once

#include <LinearMath/btTransform.h>
#include <LinearMath/btVector3.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace qz::physics {

/// Little-endian writing of a saved scene state.
class StateWriter {
public:
    void u8(uint8_t v) { bytes_.push_back(char(v)); }
    void u32(uint32_t v) {
        for (int k = 0; k < 4; ++k) u8(uint8_t(v >> (8 * k)));
    }
    void f32(float v) { u32(std::bit_cast<uint32_t>(v)); }
    void raw(std::string_view s) { bytes_.append(s); }
    void vector(const btVector3& v) {
        f32(v.x());
        f32(v.y());
        f32(v.z());
    }
    /// Origin, then the basis row by row.
    void transform(const btTransform& t) {
        vector(t.getOrigin());
        for (int r = 0; r < 3; ++r) vector(t.getBasis()[r]);
    }

    const std::string& bytes() const { return bytes_; }
    std::string take() { return std::move(bytes_); }

private:
    std::string bytes_;
};

/// Reading of a saved state. A read past the end fails the reader for good
/// and gives zeros; nothing throws.
class StateReader {
public:
    explicit StateReader(std::string_view bytes) : bytes_(bytes) {}

    bool failed() const { return failed_; }
    size_t left() const { return failed_ ? 0 : bytes_.size() - at_; }
    size_t size() const { return bytes_.size(); }

    uint8_t u8() {
        if (!take(1)) return 0;
        return uint8_t(bytes_[at_ - 1]);
    }
    uint32_t u32() {
        if (!take(4)) return 0;
        uint32_t v = 0;
        for (int k = 0; k < 4; ++k) v |= uint32_t(uint8_t(bytes_[at_ - 4 + size_t(k)])) << (8 * k);
        return v;
    }
    float f32() { return std::bit_cast<float>(u32()); }
    std::string_view raw(size_t count) {
        if (!take(count)) return {};
        return bytes_.substr(at_ - count, count);
    }
    /// The rest of the bytes, leaving the reader at the end.
    std::string_view rest() {
        if (failed_) return {};
        const std::string_view r = bytes_.substr(at_);
        at_ = bytes_.size();
        return r;
    }
    btVector3 vector() {
        const float x = f32(), y = f32(), z = f32();
        return {x, y, z};
    }
    btTransform transform() {
        const btVector3 origin = vector();
        const btVector3 r0 = vector(), r1 = vector(), r2 = vector();
        btMatrix3x3 basis(r0.x(), r0.y(), r0.z(), r1.x(), r1.y(), r1.z(), r2.x(), r2.y(), r2.z());
        return btTransform(basis, origin);
    }

private:
    bool take(size_t count) {
        if (failed_ || bytes_.size() - at_ < count) {
            failed_ = true;
            return false;
        }
        at_ += count;
        return true;
    }

    std::string_view bytes_;
    size_t at_ = 0;
    bool failed_ = false;
};

} // namespace qz::physics
