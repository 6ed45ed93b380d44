#include "tools/asset/OutputFile.h"

#include <stdexcept>
#include <utility>

namespace qz::tools::asset {

OutputFile::OutputFile(std::filesystem::path path) : file_(std::move(path)) {}

void OutputFile::write(std::span<const uint8_t> bytes) {
    stream_.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void OutputFile::close() {
    if (!stream_) throw std::runtime_error("cannot write " + path().string());
    file_.write(stream_.view());
    file_.commit();
}

void writeWholeFile(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
    AtomicFile file(path);
    file.write(bytes);
    file.commit();
}

} // namespace qz::tools::asset
