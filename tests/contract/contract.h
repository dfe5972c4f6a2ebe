// What the contract tests need of each platform beyond platform.h: scratch
// keys, a place for the probe program, and whether Windows is Wine.
//
// The tables in this folder are written once and run against the stand-in
// natively and against Windows' own functions under Wine. A row that Wine is
// known to answer otherwise than Windows' documentation carries a `wine` line
// (what Wine does, and the source of the documented behaviour); under Wine
// that row is skipped with that line, and its expectation stays the
// documented one.
#pragma once

#include <string>

namespace contract {

// True when the Windows functions are Wine's.
bool UnderWine();

// A fresh key name directly below HKEY_CLASSES_ROOT that no other test uses.
std::string FreshKeyName();
// Removes the key and everything below it, in the machine's and the user's
// classes.
void DeleteKey(const std::string& name);

// The path of the built probe program (contract_probe), as a host file.
std::string ProbeBuilt();
// Copies a host file to a Windows path.
void CopyTo(const std::string& hostFile, const std::u16string& windowsPath);
void Remove(const std::u16string& windowsPath);
// Sets an environment variable that started programs inherit.
void SetEnvironment(const char* name, const std::u16string& value);

}  // namespace contract
