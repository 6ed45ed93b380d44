#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

namespace qz::testkit {

/// A little-endian byte builder for writing the game's formats in tests.
/// Every append returns the builder so records read like their tables.
class Bytes {
public:
    Bytes() = default;
    explicit Bytes(std::vector<uint8_t> bytes) : data_(std::move(bytes)) {}

    Bytes& u8(uint8_t v) { data_.push_back(v); return *this; }
    Bytes& u16(uint16_t v) { return u8(uint8_t(v)).u8(uint8_t(v >> 8)); }
    Bytes& u32(uint32_t v) { return u16(uint16_t(v)).u16(uint16_t(v >> 16)); }
    Bytes& u64(uint64_t v) { return u32(uint32_t(v)).u32(uint32_t(v >> 32)); }
    Bytes& i16(int16_t v) { return u16(uint16_t(v)); }
    Bytes& i32(int32_t v) { return u32(uint32_t(v)); }
    Bytes& f32(float v) { return u32(std::bit_cast<uint32_t>(v)); }
    /// The characters of `s`, followed by a NUL unless `nul` is false.
    Bytes& str(std::string_view s, bool nul = true) {
        data_.insert(data_.end(), s.begin(), s.end());
        if (nul) data_.push_back(0);
        return *this;
    }
    Bytes& raw(std::span<const uint8_t> bytes) { data_.insert(data_.end(), bytes.begin(), bytes.end()); return *this; }
    Bytes& zeros(size_t count) { data_.resize(data_.size() + count, 0); return *this; }
    /// Pads with zeros up to `size` bytes (no-op when already that long).
    Bytes& padTo(size_t size) { if (data_.size() < size) data_.resize(size, 0); return *this; }
    /// Pads with zeros to a multiple of `alignment`.
    Bytes& align(size_t alignment) { return padTo((data_.size() + alignment - 1) / alignment * alignment); }

    /// Overwrites bytes already written (the buffer grows when needed).
    Bytes& putU8(size_t at, uint8_t v) { grow(at + 1); data_[at] = v; return *this; }
    Bytes& putU16(size_t at, uint16_t v) { putU8(at, uint8_t(v)); return putU8(at + 1, uint8_t(v >> 8)); }
    Bytes& putU32(size_t at, uint32_t v) { putU16(at, uint16_t(v)); return putU16(at + 2, uint16_t(v >> 16)); }
    Bytes& putU64(size_t at, uint64_t v) { putU32(at, uint32_t(v)); return putU32(at + 4, uint32_t(v >> 32)); }
    Bytes& putF32(size_t at, float v) { return putU32(at, std::bit_cast<uint32_t>(v)); }
    /// Overwrites (or, past the end, appends) `bytes` at `at`, in one copy.
    Bytes& putRaw(size_t at, std::span<const uint8_t> bytes) {
        grow(at + bytes.size());
        if (!bytes.empty()) std::memcpy(data_.data() + at, bytes.data(), bytes.size());
        return *this;
    }
    Bytes& putStr(size_t at, std::string_view s) {
        grow(at + s.size() + 1);
        std::memcpy(data_.data() + at, s.data(), s.size());
        data_[at + s.size()] = 0;
        return *this;
    }

    size_t size() const { return data_.size(); }
    const std::vector<uint8_t>& data() const& { return data_; }
    std::vector<uint8_t> data() && { return std::move(data_); }
    operator std::span<const uint8_t>() const { return data_; }

private:
    void grow(size_t size) { if (data_.size() < size) data_.resize(size, 0); }
    std::vector<uint8_t> data_;
};

} // namespace qz::testkit
