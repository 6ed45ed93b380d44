#include "Reference.h"

#include "support/process/InstallProcess.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

namespace qz::audio::test {

void sox(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"sox"};
    argv.insert(argv.end(), args.begin(), args.end());
    const testkit::ProcessResult r = testkit::runProcess(argv);
    ASSERT_EQ(r.exitCode, 0) << r.err;
}

WavData readWavPython(const std::filesystem::path& path) {
    const char* script =
        "import sys, wave, struct\n"
        "w = wave.open(sys.argv[1], 'rb')\n"
        "n = w.getnframes(); c = w.getnchannels(); s = w.getsampwidth()\n"
        "print(w.getframerate(), c, s)\n"
        "data = w.readframes(n)\n"
        "if s == 2:\n"
        "    print(' '.join(str(v) for v in struct.unpack('<%dh' % (len(data) // 2), data)))\n";
    const testkit::ProcessResult r = testkit::runProcess({"python3", "-c", script, path.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    WavData wav;
    std::istringstream in(r.out);
    in >> wav.rate >> wav.channels >> wav.sampleWidth;
    int v;
    while (in >> v) wav.samples.push_back(int16_t(v));
    return wav;
}

void writeRawFloats(const std::filesystem::path& path, const std::vector<float>& values) {
    std::vector<uint8_t> bytes(values.size() * 4);
    std::memcpy(bytes.data(), values.data(), bytes.size());
    testkit::writeFile(path, bytes);
}

std::vector<float> readRawFloats(const std::filesystem::path& path) {
    const std::vector<uint8_t> bytes = testkit::readFile(path);
    std::vector<float> values(bytes.size() / 4);
    std::memcpy(values.data(), bytes.data(), values.size() * 4);
    return values;
}

} // namespace qz::audio::test
