// Throwaway system roots for the registry tests.
#pragma once

#include <string>

#include "support/temp_folder.h"

// A fresh folder, removed with everything in it at the end.
class TempRoot : public testsupport::TempFolder {
public:
    TempRoot();
    std::string StorePath() const { return Path() + "/registry.db"; }
};

// The root that this test process's own registry calls use: chosen before the
// first call, since the store is opened once per process.
const TempRoot& ProcessRoot();
