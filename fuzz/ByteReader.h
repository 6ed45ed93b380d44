// Reading a fuzz input as a sequence of values.
#pragma once

#include <glm/vec3.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qz::fuzz {

/// Reads values from the input in order; zeros once it runs out.
class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    template <typename T>
    T next() {
        T v{};
        const size_t n = std::min(sizeof(T), size_ - at_);
        if (n) std::memcpy(&v, data_ + at_, n);
        at_ += n;
        return v;
    }
    /// A float: any bit pattern, or in bounded mode a 16-bit step of 1/4.
    float real() { return bounded ? float(next<int16_t>()) * 0.25f : next<float>(); }
    glm::vec3 vec3() { return {real(), real(), real()}; }
    bool bounded = false;

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

} // namespace qz::fuzz
