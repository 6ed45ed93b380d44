// Result checks and the device-function loader.
#include "render/vk/VkTestDevice.h"
#include "render/vk/device/DeviceFunctions.h"
#include "render/vk/device/VkCheck.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace qz::render::vk {
namespace {

std::string checkMessage(VkResult r, const char* call) {
    try {
        vkCheck(r, call);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "<no throw>";
}

TEST(VkCheck, SuccessReturnsEveryOtherResultThrowsWithTheCallAndSignedValue) {
    const char* call = "vkCreateDevice(gpu_, &dci, nullptr, &device_)";
    EXPECT_NO_THROW(vkCheck(VK_SUCCESS, call));
    struct Case {
        VkResult result;
        const char* number;
    };
    // Positive status codes fail too; VK_SUBOPTIMAL_KHR's value is 1000001003.
    const Case cases[] = {
        {VK_SUBOPTIMAL_KHR, "1000001003"},
        {VK_NOT_READY, "1"},
        {VK_TIMEOUT, "2"},
        {VK_ERROR_OUT_OF_DEVICE_MEMORY, "-2"},
        {VK_ERROR_DEVICE_LOST, "-4"},
        {VK_ERROR_OUT_OF_DATE_KHR, "-1000001004"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(checkMessage(c.result, call), std::string(call) + " failed (VkResult " + c.number + ")")
            << c.number;
    }
}

TEST(LoadDeviceFunction, FindsCoreFunctionsAndNamesTheMissingOne) {
    QZ_VK_TEST_DEVICE_OR_SKIP(dev);
    PFN_vkCmdPipelineBarrier2 barrier = nullptr;
    loadDeviceFunction(dev->device, barrier, "vkCmdPipelineBarrier2");
    EXPECT_NE(barrier, nullptr);

    PFN_vkDestroyAccelerationStructureKHR destroy = nullptr;
    try {
        // The test device enables no extension, so this entry point is absent.
        loadDeviceFunction(dev->device, destroy, "vkDestroyAccelerationStructureKHR");
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "missing vkDestroyAccelerationStructureKHR");
    }
    EXPECT_EQ(destroy, nullptr);
    EXPECT_THROW(loadDeviceFunction(dev->device, "vkNoSuchFunction"), std::runtime_error);
}

}  // namespace
}  // namespace qz::render::vk
