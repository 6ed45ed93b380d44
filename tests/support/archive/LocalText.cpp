#include "support/archive/LocalText.h"

#include "support/archive/Archive.h"
#include "support/archive/Bytes.h"

namespace qz::testkit {

std::vector<uint8_t> writeLocals(const LocalsFile& file) {
    const size_t count = file.strings.size();
    Bytes b;
    b.u32(file.header).u32(file.countOverride.value_or(uint32_t(count)));
    const size_t table = b.size();
    b.zeros(4 * count);
    for (size_t i = 0; i < count; ++i) {
        if (!file.strings[i]) continue;
        b.putU32(table + 4 * i, uint32_t(b.size()));
        b.str(*file.strings[i]);
    }
    for (const auto& [index, offset] : file.offsetOverrides) b.putU32(table + 4 * index, offset);
    return std::move(b).data();
}

void writeLocalsArchive(const std::filesystem::path& dir, const std::map<unsigned, std::vector<uint8_t>>& byLanguage) {
    std::vector<ArchiveRecord> records;
    for (const auto& [language, bytes] : byLanguage) {
        ArchiveRecord record;
        record.name = "pc-w\\local\\locals.bin";
        record.data = bytes;
        record.specMask = uint32_t(1) << language;
        records.push_back(std::move(record));
    }
    writeArchive(dir / "bigfile.000", std::move(records));
}

} // namespace qz::testkit
