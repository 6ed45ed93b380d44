// SIGINT and SIGTERM as a quit request: what the handler leaves, the pipe a
// loop watches, taking the request, a SIGINT ignored from the start left
// ignored, and the dispositions given back.
#include "base/QuitSignals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <stdexcept>
#include <vector>

#include <unistd.h>

namespace qz {
namespace {

extern "C" void otherHandler(int) {}

/// The handler now installed for `number`.
void (*handlerOf(int number))(int) {
    struct sigaction now {};
    ::sigaction(number, nullptr, &now);
    return now.sa_handler;
}

/// Every byte the pipe holds now.
std::vector<unsigned char> drain(int fd) {
    std::vector<unsigned char> bytes;
    unsigned char byte = 0;
    while (::read(fd, &byte, 1) == 1) bytes.push_back(byte);
    return bytes;
}

TEST(QuitSignals, EachSignalIsAPendingRequestAndAByteOnThePipe) {
    const QuitSignals quit;
    EXPECT_FALSE(quitSignalPending());
    EXPECT_TRUE(drain(quit.readFd()).empty()) << "nothing before a signal, and the read does not block";
    ASSERT_EQ(std::raise(SIGTERM), 0); // would end this test program without the handler
    ASSERT_EQ(std::raise(SIGINT), 0);
    EXPECT_TRUE(quitSignalPending());
    EXPECT_TRUE(quitSignalPending()) << "looking leaves it pending";
    EXPECT_EQ(drain(quit.readFd()), (std::vector<unsigned char>{SIGTERM, SIGINT}));
    EXPECT_TRUE(takeQuitSignal());
    EXPECT_FALSE(takeQuitSignal()) << "two signals, one request";
    EXPECT_FALSE(quitSignalPending());
}

TEST(QuitSignals, GivesBackTheDispositionsItFoundAndLivesOnceAtATime) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction other {};
    other.sa_handler = otherHandler;
    struct sigaction interrupt {}, terminate {};
    ::sigaction(SIGINT, &ignore, &interrupt);
    ::sigaction(SIGTERM, &other, &terminate);
    {
        const QuitSignals quit;
        EXPECT_EQ(handlerOf(SIGINT), SIG_IGN) << "a SIGINT ignored from the start stays ignored";
        EXPECT_NE(handlerOf(SIGTERM), otherHandler);
        ASSERT_EQ(std::raise(SIGINT), 0);
        EXPECT_FALSE(quitSignalPending()) << "an ignored SIGINT is no request to quit";
        ASSERT_EQ(std::raise(SIGTERM), 0);
        EXPECT_TRUE(takeQuitSignal()) << "SIGTERM still is";
        EXPECT_THROW(QuitSignals{}, std::logic_error);
        EXPECT_NE(handlerOf(SIGTERM), otherHandler) << "the refused one changed nothing";
    }
    EXPECT_EQ(handlerOf(SIGINT), SIG_IGN);
    EXPECT_EQ(handlerOf(SIGTERM), otherHandler);
    EXPECT_NO_THROW(QuitSignals{}) << "the next one may live once the first is gone";
    ::sigaction(SIGINT, &interrupt, nullptr);
    ::sigaction(SIGTERM, &terminate, nullptr);
}

} // namespace
} // namespace qz
