// filevercmp on random triples of names: 0 exactly for identical names, the
// opposite sign with the arguments swapped, and a consistent order: sorted
// with it, every pair of the three compares the way the sort put them.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "filevercmp.h"
#include "fuzz_check.h"

namespace {

using vek::fuzz::check;

int sign(int v) {
    return (v > 0) - (v < 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    std::array<std::string, 3> names;
    names[0] = in.ConsumeRandomLengthString(40).c_str();
    names[1] = in.ConsumeRandomLengthString(40).c_str();
    names[2] = in.ConsumeRemainingBytesAsString().c_str();

    for (const auto &a : names) {
        check(vek::filevercmp(a.c_str(), a.c_str()) == 0, "a name equals itself", {{"name", a}});
        for (const auto &b : names) {
            const int ab = sign(vek::filevercmp(a.c_str(), b.c_str()));
            const int ba = sign(vek::filevercmp(b.c_str(), a.c_str()));
            check(ab == -ba, "swapping the names swaps the sign", {{"a", a}, {"b", b}});
            check((ab == 0) == (a == b), "only identical names compare equal",
                  {{"a", a}, {"b", b}});
        }
    }

    // Transitivity: after sorting, each name goes before the ones after it.
    std::array<std::string, 3> sorted = names;
    std::sort(sorted.begin(), sorted.end(), [](const std::string &a, const std::string &b) {
        return vek::filevercmp(a.c_str(), b.c_str()) < 0;
    });
    for (std::size_t i = 0; i < 3; i++)
        for (std::size_t j = i + 1; j < 3; j++)
            check(vek::filevercmp(sorted[i].c_str(), sorted[j].c_str()) <= 0,
                  "the order is transitive",
                  {{"first", sorted[0]}, {"second", sorted[1]}, {"third", sorted[2]}});
    return 0;
}
