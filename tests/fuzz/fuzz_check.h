// What the fuzz targets share: a failed check prints what failed with the
// values involved, bytes escaped, and aborts, so that libFuzzer keeps the
// input that caused it.
#pragma once
#include <locale.h>
#include <stdio.h>
#include <unistd.h>

#include <cstddef>

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace vek::fuzz {

// BYTES as a C-like string body: printable ASCII as is, everything else \xHH.
inline std::string escaped(std::string_view bytes) {
    static const char hex[] = "0123456789abcdef";
    std::string shown;
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7f && c != '\\' && c != '"') {
            shown += c;
        } else {
            shown += "\\x";
            shown += hex[u >> 4];
            shown += hex[u & 0xf];
        }
    }
    return shown;
}

// Aborts with WHAT and each named value unless OK.
inline void check(bool ok, const char *what,
                  std::initializer_list<std::pair<const char *, std::string_view>> values = {}) {
    if (ok) return;
    // Straight to descriptor 2: a target may have silenced the stream.
    dprintf(STDERR_FILENO, "fuzz check failed: %s\n", what);
    for (const auto &[name, value] : values)
        dprintf(STDERR_FILENO, "  %s: \"%s\" (%zu bytes)\n", name, escaped(value).c_str(),
                value.size());
    std::abort();
}

// The locales a target runs in, those the machine has: the first is always
// there.  choose() enters one (switching only when it changes) and returns
// which it entered.
template <std::size_t N>
class Locales {
  public:
    explicit Locales(const char *const (&names)[N]) : names_(names) {}
    // From LLVMFuzzerInitialize: which of them can be entered.
    void find() {
        for (std::size_t i = 0; i < N; i++)
            available_[i] = setlocale(LC_ALL, names_[i]) != nullptr;
        setlocale(LC_ALL, names_[0]);
    }
    std::size_t choose(std::size_t want) {
        const std::size_t i = want < N && available_[want] ? want : 0;
        if (i != current_) {
            setlocale(LC_ALL, names_[i]);
            current_ = i;
        }
        return i;
    }

  private:
    const char *const *names_;
    bool available_[N] = {};
    std::size_t current_ = N;
};

}  // namespace vek::fuzz
