// The launcher's install scan summary over any JSON document: a value of an
// unexpected type is reported as "install manifest: ..." and nothing else
// is ever thrown.
#include "launcher/ScanSummary.h"

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const nlohmann::json manifest = nlohmann::json::parse(data, data + size, nullptr, false);
    if (manifest.is_discarded()) return 0;
    bool validated = true;
    try {
        const QString text = qz::launcher::scanSummary(manifest, validated);
        if (!text.startsWith("VALIDATION: ")) std::abort();
        if (validated != text.startsWith("VALIDATION: OK")) std::abort();
    } catch (const std::runtime_error& e) {
        if (!std::string_view(e.what()).starts_with("install manifest: ")) std::abort();
        if (validated) std::abort();
    }
    return 0;
}
