// Fuzzes the settings reader with the input as config.json text: every input
// either loads or is rejected with a runtime error, and a loaded record is
// saved and read back unchanged.
#include "settings/SettingsFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

namespace {

/// A private directory for the fuzzed files, in memory when the system
/// offers one; removed at exit.
class Scratch {
public:
    Scratch() {
        const std::filesystem::path base =
            std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
        std::string pattern = (base / "qz-fuzz-settings-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        dir_ = pattern;
    }
    ~Scratch() {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    std::filesystem::path operator/(const char* name) const { return dir_ / name; }

private:
    std::filesystem::path dir_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Scratch scratch;
    const std::filesystem::path input = scratch / "config.json";
    {
        std::ofstream out(input, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
        if (!out) std::abort();
    }
    qz::app::Settings loaded;
    try {
        loaded = qz::app::loadSettings(input);
    } catch (const std::runtime_error&) {
        return 0;
    }
    const std::filesystem::path saved = scratch / "saved.json";
    qz::app::saveSettings(saved, loaded);
    if (!(qz::app::loadSettings(saved) == loaded)) __builtin_trap();
    return 0;
}
