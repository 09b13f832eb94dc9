// The per-test scratch folder.
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <system_error>

namespace engine::testsupport {

namespace fs = std::filesystem;

namespace {

// "Suite.Name" of the running test, with the '/' of parameterised names made '_' so the folder
// is one level deep; "no-test" outside a test.
std::string TestName() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!info) return "no-test";
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    std::replace(name.begin(), name.end(), '/', '_');
    return name;
}

}  // namespace

ScratchDir::ScratchDir(std::string_view what) {
    static std::atomic<int> made = 0;
    path_ = fs::temp_directory_path() /
            ("rubout-" + std::string(what) + "-" + std::to_string(::getpid()) + "-" + TestName() +
             "-" + std::to_string(made++));
    fs::remove_all(path_);
    fs::create_directories(path_);
}

ScratchDir::~ScratchDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

fs::path ScratchDir::Write(const fs::path& relative, std::string_view text) const {
    fs::path file = path_ / relative;
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
    return file;
}

}  // namespace engine::testsupport
