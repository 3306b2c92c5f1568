// argmatch on random keyword tables (with and without values, synonyms and
// duplicates) and words, against the rule written out: an exact match wins,
// else one keyword, or several with equal values, that the word abbreviates;
// argmatch_to_argument finds the first keyword of a value.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "argmatch.h"
#include "fuzz_check.h"

namespace {

using vek::fuzz::check;

int reference(const std::string &arg, const std::vector<std::string> &keys, const int *values) {
    int found = -1;
    bool ambiguous = false;
    for (std::size_t i = 0; i < keys.size(); i++) {
        if (keys[i].compare(0, arg.size(), arg) != 0 || keys[i].size() < arg.size()) continue;
        if (keys[i].size() == arg.size()) return static_cast<int>(i);
        if (found < 0)
            found = static_cast<int>(i);
        else if (!values || values[found] != values[i])
            ambiguous = true;
    }
    return ambiguous ? -2 : found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const bool with_values = in.ConsumeBool();
    std::vector<std::string> keys(in.ConsumeIntegralInRange<std::size_t>(1, 8));
    std::vector<int> values;
    for (std::string &k : keys) {
        k = in.ConsumeRandomLengthString(6).c_str();  // keywords end at a NUL
        values.push_back(in.ConsumeIntegralInRange(0, 3));
    }
    const std::string arg = in.ConsumeRemainingBytesAsString().c_str();

    std::vector<const char *> arglist;
    for (const std::string &k : keys)
        arglist.push_back(k.c_str());
    arglist.push_back(nullptr);
    const int *vallist = with_values ? values.data() : nullptr;

    const int got = vek::argmatch(arg.c_str(), arglist.data(), vallist, sizeof(int));
    const int want = reference(arg, keys, vallist);
    check(got == want, "argmatch follows the rule",
          {{"word", arg}, {"result", std::to_string(got)}, {"expected", std::to_string(want)}});

    if (with_values) {
        const int value = values[values.size() / 2];
        const char *first = vek::argmatch_to_argument(&value, arglist.data(), vallist, sizeof(int));
        std::size_t i = 0;
        while (values[i] != value)
            i++;
        check(first == arglist[i], "argmatch_to_argument gives the first keyword of the value");
    }
    return 0;
}
