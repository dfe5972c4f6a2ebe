// Throwaway system roots for the registry tests.
#pragma once

#include <string>

// A fresh folder under /tmp, removed with everything in it at the end.
class TempRoot {
public:
    TempRoot();
    ~TempRoot();
    TempRoot(const TempRoot&) = delete;
    TempRoot& operator=(const TempRoot&) = delete;

    const std::string& Path() const { return path_; }
    std::string StorePath() const { return path_ + "/registry.db"; }

private:
    std::string path_;
};

// The root that this test process's own registry calls use: chosen before the
// first call, since the store is opened once per process.
const TempRoot& ProcessRoot();
