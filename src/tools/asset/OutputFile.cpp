#include "tools/asset/OutputFile.h"

#include <stdexcept>
#include <utility>

namespace qz::tools::asset {

OutputFile::OutputFile(std::filesystem::path path)
    : path_(std::move(path)), stream_(path_, std::ios::binary | std::ios::trunc) {
    if (!stream_.is_open()) fail();
}

void OutputFile::write(std::span<const uint8_t> bytes) {
    stream_.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void OutputFile::close() {
    stream_.flush();
    const bool written = bool(stream_);
    stream_.close();
    if (!written || stream_.fail()) fail();
}

void OutputFile::fail() const { throw std::runtime_error("cannot write " + path_.string()); }

void writeWholeFile(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
    OutputFile file(path);
    file.write(bytes);
    file.close();
}

} // namespace qz::tools::asset
