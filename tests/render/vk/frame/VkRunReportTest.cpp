// The run report of shutdown: interval statistics, the GPU windows and the
// two line formats.
#include "render/vk/frame/VkRunReport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace qz::render::vk {
namespace {

constexpr int64_t kMs = 1000000;

TEST(VkRunReport, IntervalStatisticsOfFourPresents) {
    std::vector<int64_t> const stamps{0, 16 * kMs, 34 * kMs, 50 * kMs};
    IntervalStats const s = intervalStats(stamps);
    EXPECT_EQ(s.presents, 4u);
    EXPECT_DOUBLE_EQ(s.totalMs, 50.0);
    EXPECT_NEAR(s.meanMs, 50.0 / 3.0, 1e-9);
    EXPECT_DOUBLE_EQ(s.medianMs, 16.0);   // sorted 16, 16, 18: index 1
    EXPECT_DOUBLE_EQ(s.p99Ms, 18.0);      // index 99 * 3 / 100 = 2
    EXPECT_DOUBLE_EQ(s.evenMeanMs, 16.0); // (16 + 16) / 2
    EXPECT_DOUBLE_EQ(s.oddMeanMs, 18.0);
    // Population deviation: mean 50/3, squares (2/3)^2 * 2 + (4/3)^2.
    EXPECT_NEAR(s.sdMs, std::sqrt((4.0 / 9 * 2 + 16.0 / 9) / 3), 1e-9);
}

TEST(VkRunReport, MedianAndP99TakeTheUpperElement) {
    // Intervals 1, 2, 3, 4 (even n): median index 2 -> 3; p99 index 3 -> 4.
    std::vector<int64_t> const stamps{0, 4 * kMs, 7 * kMs, 9 * kMs, 10 * kMs};
    IntervalStats const s = intervalStats(stamps);
    EXPECT_DOUBLE_EQ(s.medianMs, 3.0);
    EXPECT_DOUBLE_EQ(s.p99Ms, 4.0);
    EXPECT_DOUBLE_EQ(s.evenMeanMs, (4.0 + 2.0) / 2);
    EXPECT_DOUBLE_EQ(s.oddMeanMs, (3.0 + 1.0) / 2);
}

TEST(VkRunReport, PresentsLineOfTheFourPresents) {
    std::vector<int64_t> const stamps{0, 16 * kMs, 34 * kMs, 50 * kMs};
    RunReportInputs in;
    in.presentTimesNs = stamps;
    in.presentCount = 4;
    in.generatedCount = 0;
    in.fenceWaitNs = 8 * kMs;
    in.acquireNs = 4 * kMs;
    in.presentCallNs = 2 * kMs;
    EXPECT_EQ(runReport(in),
              "qz: presents 4 in 0.05 s = 60.0/s (real 4, generated 0); interval mean 16.67 ms median 16.00 "
              "sd 0.94 p99 18.00; alternate intervals 16.00 / 18.00 ms; per real frame: fence wait 2.00 ms, "
              "acquire 1.00 ms, vkQueuePresentKHR 0.50 ms\n");
}

TEST(VkRunReport, PerFrameFiguresDivideByOneWithoutRealFrames) {
    std::vector<int64_t> const stamps{0, 10 * kMs, 20 * kMs};
    RunReportInputs in;
    in.presentTimesNs = stamps;
    in.fenceWaitNs = 3 * kMs;
    std::string const line = runReport(in);
    EXPECT_NE(line.find("(real 0, generated 0)"), std::string::npos) << line;
    EXPECT_NE(line.find("fence wait 3.00 ms"), std::string::npos) << line;
}

TEST(VkRunReport, NothingWithFewerThanThreeStamps) {
    std::vector<GpuFrameTimes> const gpu(5, GpuFrameTimes{});
    for (std::vector<int64_t> const& stamps : {std::vector<int64_t>{}, {0}, {0, 16 * kMs}}) {
        RunReportInputs in;
        in.presentTimesNs = stamps;
        in.gpuFrames = gpu;
        EXPECT_EQ(runReport(in), "") << stamps.size() << " stamps";
    }
}

TEST(VkRunReport, IdenticalStampsReportNoRateInsteadOfInfinity) {
    std::vector<int64_t> const stamps{5, 5, 5};
    RunReportInputs in;
    in.presentTimesNs = stamps;
    std::string const line = runReport(in);
    EXPECT_NE(line.find("in 0.00 s = 0.0/s"), std::string::npos) << line;
    EXPECT_EQ(line.find("inf"), std::string::npos) << line;
    EXPECT_EQ(line.find("nan"), std::string::npos) << line;
}

TEST(VkRunReport, GpuLinesAverageAllRecordsThenTheLast500) {
    // 600 records: the first 100 carry 10 ms in every figure, the last 500
    // carry figure k = k ms.
    std::vector<GpuFrameTimes> gpu;
    for (int i = 0; i < 100; ++i) gpu.push_back(GpuFrameTimes{10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10});
    for (int i = 0; i < 500; ++i) gpu.push_back(GpuFrameTimes{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    std::vector<int64_t> const stamps{0, 16 * kMs, 34 * kMs, 50 * kMs};
    RunReportInputs in;
    in.presentTimesNs = stamps;
    in.gpuFrames = gpu;
    std::string const report = runReport(in);
    std::string const all = gpuLine(600, gpuMeans(gpu, 600));
    std::string const recent = gpuLine(500, gpuMeans(gpu, 500));
    EXPECT_EQ(all,
              "qz: GPU ms per frame (last 600): uploads+BLAS 1.67, TLAS 2.50, shadow map 3.33, reflection "
              "4.17, scene 5.00, copies+screen 5.83, water 6.67, fx 7.50, FSR masks 8.33, post 9.17, "
              "FSR/end 10.00\n");
    EXPECT_EQ(recent,
              "qz: GPU ms per frame (last 500): uploads+BLAS 0.00, TLAS 1.00, shadow map 2.00, reflection "
              "3.00, scene 4.00, copies+screen 5.00, water 6.00, fx 7.00, FSR masks 8.00, post 9.00, "
              "FSR/end 10.00\n");
    ASSERT_GT(report.size(), all.size() + recent.size());
    EXPECT_EQ(report.substr(report.size() - all.size() - recent.size()), all + recent);
}

TEST(VkRunReport, FewGpuRecordsGiveTwoIdenticalLines) {
    std::vector<GpuFrameTimes> const gpu{GpuFrameTimes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
                                         GpuFrameTimes{3, 2, 1, 0, 5, 6, 7, 8, 9, 10, 11}};
    std::vector<int64_t> const stamps{0, 16 * kMs, 34 * kMs};
    RunReportInputs in;
    in.presentTimesNs = stamps;
    in.gpuFrames = gpu;
    std::string const line = gpuLine(2, gpuMeans(gpu, 2));
    EXPECT_NE(line.find("uploads+BLAS 2.00, TLAS 2.00, shadow map 2.00, reflection 2.00"), std::string::npos);
    std::string const report = runReport(in);
    EXPECT_EQ(report.substr(report.size() - 2 * line.size()), line + line);
}

}  // namespace
}  // namespace qz::render::vk
