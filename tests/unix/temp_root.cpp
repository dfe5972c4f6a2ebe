#include "temp_root.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

TempRoot::TempRoot() {
    char path[] = "/tmp/velqor-store-XXXXXX";
    if (!mkdtemp(path)) std::abort();
    // Readable by everyone: some tests run the tool as another user.
    chmod(path, 0755);
    path_ = path;
}

TempRoot::~TempRoot() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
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
    static const bool chosen = setenv("VELQOR_SYSTEM_ROOT", root.Path().c_str(), 1) == 0;
    (void)chosen;
    return root;
}
