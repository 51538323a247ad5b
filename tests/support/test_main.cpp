#include <gmock/gmock.h>

#include "support/network.h"

int main(int argc, char** argv) {
    ombrix::test::enterPrivateNetwork(argv);
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
