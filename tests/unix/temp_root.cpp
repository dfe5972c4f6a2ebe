/*
 * Points the test process at its own temporary system root before the first test runs.
 */
#include "temp_root.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

TempRoot::TempRoot() : testsupport::TempFolder("velqor-store") {
    // Readable by everyone: some tests run the tool as another user.
    chmod(Path().c_str(), 0755);
}

namespace {

class ProcessRootEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ProcessRoot(); }
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new ProcessRootEnvironment);

}  // namespace

const TempRoot& ProcessRoot() {
    static TempRoot root;
    // A static's initializer, so setenv runs once, after root has its folder; later calls change
    // nothing.
    static const bool chosen = setenv("VELQOR_SYSTEM_ROOT", root.Path().c_str(), 1) == 0;
    (void)chosen;
    return root;
}
