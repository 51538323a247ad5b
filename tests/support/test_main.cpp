#include <gmock/gmock.h>

#include <csignal>

#include "support/network.h"

namespace {

/// Ends the program as the signal would have by default.
void endBySignal(int number) {
    std::signal(number, SIG_DFL);
    std::raise(number);
}

// A program whose test hangs must end at the time limit's SIGTERM, and at a viewer's Ctrl+C. SDL,
// once initialised, takes both for a request to quit that no test reads, but only where it finds
// them at their default disposition. So they are caught from the start, and again before each
// test, in case the one before left them at their default.
void endAtQuitSignals() {
    for (const int number : {SIGINT, SIGTERM}) std::signal(number, endBySignal);
}

struct QuitSignalsEndEachTest : testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { endAtQuitSignals(); }
};

}  // namespace

int main(int argc, char** argv) {
    ombrix::test::enterPrivateNetwork(argv);
    endAtQuitSignals();
    testing::InitGoogleMock(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new QuitSignalsEndEachTest);
    return RUN_ALL_TESTS();
}
