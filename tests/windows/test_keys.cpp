/*
 * Names registry keys by process id and a running counter, and deletes their trees.
 */
#include "test_keys.h"

#include "win.h"

namespace testkeys {

std::string FreshName() {
    static unsigned counter = 0;
    return "velqor-test-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter);
}

// The result is dropped, so an absent key passes silently.
void Delete(const std::string& name) { RegDeleteTreeA(HKEY_CLASSES_ROOT, name.c_str()); }

}  // namespace testkeys
