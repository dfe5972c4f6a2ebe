// Registry files as the patch reads its undo file back: any bytes are read
// or refused without a crash, and what is read is written again in a form
// that reads back to the same keys and values.
#include "fuzz_support.h"
#include "registry/reg_file.h"

namespace {

bool Same(const std::vector<regfile::Key>& a, const std::vector<regfile::Key>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (a[k].path != b[k].path || a[k].remove != b[k].remove || a[k].values.size() != b[k].values.size()) return false;
        for (std::size_t v = 0; v < a[k].values.size(); ++v) {
            const regfile::Value& x = a[k].values[v];
            const regfile::Value& y = b[k].values[v];
            if (x.name != y.name || x.remove != y.remove) return false;
            if (!x.remove && (x.type != y.type || x.data != y.data)) return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<regfile::Key> keys;
    std::u16string error;
    if (!regfile::Parse(std::string_view(reinterpret_cast<const char*>(data), size), keys, error)) {
        FUZZ_REQUIRE(!error.empty(), "a refused file says why");
        return 0;
    }
    std::vector<regfile::Key> again;
    FUZZ_REQUIRE(regfile::Parse(regfile::Format(keys), again, error), "what was read is written readably");
    FUZZ_REQUIRE(Same(keys, again), "what was read is written back unchanged");
    return 0;
}
