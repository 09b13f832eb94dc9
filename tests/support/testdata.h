// The outside test suites (PngSuite, JSONTestSuite): the folder the build found them in
// (RUBOUT_TESTDATA_DIR, else ../shared/testdata beside the repository), empty when it found none.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string_view>

namespace engine::testsupport {

inline std::filesystem::path TestdataDir() {
    return RUBOUT_TESTDATA_DIR;
}

}  // namespace engine::testsupport

// Skips the test when the outside suites are not here, saying how to provide them.
#define RUBOUT_REQUIRE_TESTDATA()                                                                  \
    do {                                                                                           \
        if (::engine::testsupport::TestdataDir().empty())                                          \
            GTEST_SKIP() << "the outside test suites are not here: set RUBOUT_TESTDATA_DIR to "    \
                            "the folder holding pngsuite/ and jsontestsuite/ and configure again"; \
    } while (0)
