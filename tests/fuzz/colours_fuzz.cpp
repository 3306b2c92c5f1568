// The VEK_COLORS parser on random values: a value that parses leaves every
// slot readable and reads back the same from a canonical spelling of the
// table, a malformed one turns colour off and leaves the built-in table, and
// after every run the built-in table is put back and compared.
#include <fuzzer/FuzzedDataProvider.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "colour.h"
#include "fuzz_check.h"
#include "settings.h"

namespace {

using vek::fuzz::check;

const char *const keys[] = {"lc", "rc", "ec", "rs", "no", "fi", "di", "ln", "pi", "so", "bd", "cd",
                            "mi", "or", "ex", "do", "su", "sg", "st", "ow", "tw", "ca", "mh", "cl"};
static_assert(sizeof keys / sizeof keys[0] == vek::n_indicators);

struct Slot {
    bool set;
    std::string bytes;
    bool operator==(const Slot &) const = default;
};
using Table = std::array<Slot, vek::n_indicators>;

Table builtin;

Table snapshot() {
    Table t;
    for (int i = 0; i < vek::n_indicators; i++) {
        const vek::bin_str &s = vek::color_indicator[static_cast<std::size_t>(i)];
        t[static_cast<std::size_t>(i)] = {s.string != nullptr,
                                          s.string ? std::string(s.string, s.len) : std::string()};
    }
    return t;
}

// The table as a value that sets every configured slot, each byte escaped.
std::string spelled(const Table &t) {
    static const char hex[] = "0123456789abcdef";
    std::string v;
    for (int i = 0; i < vek::n_indicators; i++) {
        const Slot &s = t[static_cast<std::size_t>(i)];
        if (!s.set) continue;
        v += keys[i];
        v += '=';
        for (const char c : s.bytes) {
            const auto u = static_cast<unsigned char>(c);
            v += "\\x";
            v += hex[u >> 4];
            v += hex[u & 15];
        }
        v += ':';
    }
    return v;
}

// Parses VALUE as the program does at start-up; true when colour stays on.
bool parse(const std::string &value, bool *referent) {
    setenv("VEK_COLORS", value.c_str(), 1);
    vek::Settings s;
    s.print_with_color = true;
    vek::start_color(s);
    *referent = s.color_symlink_as_referent;
    return s.print_with_color;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    // The parser's diagnostics go to a stream that discards them; sanitizer
    // reports still reach descriptor 2. Standard output must not be a
    // terminal, or the colour signal handlers would be installed.
    if (FILE *null = fopen("/dev/null", "w")) stderr = null;
    if (isatty(STDOUT_FILENO) && freopen("/dev/null", "w", stdout) == nullptr) abort();
    builtin = snapshot();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string value = std::string(reinterpret_cast<const char *>(data), size).c_str();
    bool referent = false;
    const bool ok = parse(value, &referent);
    const Table after = snapshot();
    if (!ok) {
        check(after == builtin, "a malformed value leaves the built-in table", {{"value", value}});
    } else {
        // The snapshot has read every configured slot as long as it says:
        // a sanitizer sees any read past the decoded strings.
        const bool link_target = after[vek::C_LINK].set && after[vek::C_LINK].bytes == "target";
        check(referent == link_target, "ln=target and nothing else colours links by target",
              {{"value", value}});
        vek::forget_color_configuration();
        bool again_referent = false;
        const std::string canonical = spelled(after);
        check(parse(canonical, &again_referent) && snapshot() == after,
              "the table read back from its canonical spelling is the same",
              {{"value", value}, {"canonical", canonical}});
    }
    vek::forget_color_configuration();
    check(snapshot() == builtin, "the built-in table is put back", {{"value", value}});
    unsetenv("VEK_COLORS");
    return 0;
}
