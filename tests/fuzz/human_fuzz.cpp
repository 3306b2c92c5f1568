// human_readable on random amounts, option bits and block sizes (round and
// odd ones) in the C and en_US.UTF-8 locales (the latter groups digits, when
// LOCPATH holds it): the text stays inside its buffer and has the shape the
// options ask for, and where the conversion is exact in integers its number
// is the amount converted exactly and rounded as asked, compared in 128-bit
// arithmetic (with autoscaling, to the precision the text shows).
#include <fuzzer/FuzzedDataProvider.h>
#include <locale.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_check.h"
#include "human.h"

namespace {

using vek::fuzz::check;
using u128 = unsigned __int128;

// The C locale and one that groups digits.
const char *const locale_names[] = {"C", "en_US.UTF-8"};
vek::fuzz::Locales locales(locale_names);

std::uintmax_t block_size(FuzzedDataProvider &in) {
    static const std::uintmax_t round[] = {1,       512,     1000,       1024,      4096,
                                           1000000, 1048576, 1000000000, 1073741824};
    if (in.ConsumeBool()) return round[in.ConsumeIntegralInRange<std::size_t>(0, 8)];
    return in.ConsumeIntegralInRange<std::uintmax_t>(1, UINTMAX_MAX);
}

// NUM / DEN rounded to an integer by STYLE (0 ceiling, 1 nearest with halves
// to even, 2 floor).
u128 rounded(u128 num, u128 den, int style) {
    const u128 q = num / den, r = num % den;
    if (r == 0 || style == vek::human_floor) return q;
    if (style == vek::human_ceiling) return q + 1;
    if (2 * r > den || (2 * r == den && q % 2 == 1)) return q + 1;
    return q;
}

std::string to_text(u128 v) {
    std::string s;
    do
        s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
    while ((v /= 10) != 0);
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    locales.find();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const std::size_t loc = locales.choose(in.ConsumeBool() ? 1 : 0);
    const int opts = (in.ConsumeIntegralInRange(0, 511) & ~3) | in.ConsumeIntegralInRange(0, 2);
    const std::uintmax_t from = block_size(in);
    const std::uintmax_t to = block_size(in);
    const std::uintmax_t n = in.ConsumeBool()
                                 ? in.ConsumeIntegralInRange<std::uintmax_t>(0, 1 << 20)
                                 : in.ConsumeIntegral<std::uintmax_t>();

    // An exactly sized heap buffer, so that any write outside it is caught.
    char *buf = static_cast<char *>(malloc(vek::LONGEST_HUMAN_READABLE));
    const char *text = vek::human_readable(n, buf, opts, from, to);
    check(
        text >= buf && text < buf + vek::LONGEST_HUMAN_READABLE &&
            std::strlen(text) < static_cast<std::size_t>(buf + vek::LONGEST_HUMAN_READABLE - text),
        "the text lies inside the buffer");
    const std::string out = text;
    free(buf);

    // Split the text: digits (with separators), an optional fraction, a unit.
    std::string digits, fraction;
    std::size_t i = 0;
    for (; i < out.size() && (std::isdigit(static_cast<unsigned char>(out[i])) ||
                              (loc == 1 && out[i] == ',' && (opts & vek::human_group_digits)));
         i++)
        if (out[i] != ',') digits += out[i];
    if (i < out.size() && out[i] == '.') {
        for (i++; i < out.size() && std::isdigit(static_cast<unsigned char>(out[i])); i++)
            fraction += out[i];
    }
    std::string unit = out.substr(i);
    const std::string info = "opts " + std::to_string(opts) + " n " + std::to_string(n) + " from " +
                             std::to_string(from) + " to " + std::to_string(to);
    check(!digits.empty() && fraction.size() <= 1, "the number has digits and at most one decimal",
          {{"text", out}, {"case", info}});
    if (!unit.empty() && unit[0] == ' ')
        unit.erase(0, 1), check(opts & vek::human_space_before_unit, "a space only when asked",
                                {{"text", out}, {"case", info}});
    check(unit.empty() || (opts & vek::human_SI) || unit == "B", "a unit only with SI or B",
          {{"text", out}, {"case", info}});

    // The integer paths: a whole multiple, or a divisor, without overflow.
    const bool multiple =
        to <= from && from % to == 0 && static_cast<u128>(n) * (from / to) <= UINTMAX_MAX;
    const bool divisor = to > from && to % from == 0;
    if (!multiple && !divisor) return 0;
    const int style = opts & 3;
    const u128 num = static_cast<u128>(n) * from;
    if (!(opts & vek::human_autoscale)) {
        check(fraction.empty(), "no fraction without autoscaling", {{"text", out}, {"case", info}});
        check(digits == to_text(rounded(num, to, style)), "the exact amount, rounded as asked",
              {{"text", out}, {"case", info}});
        return 0;
    }
    // Autoscaled: the unit letter gives the power of the base.
    static const char letters[] = "kKMGTPEZY";
    const u128 base = (opts & vek::human_base_1024) ? 1024 : 1000;
    int power = 0;
    if ((opts & vek::human_SI) && !unit.empty() && unit != "B") {
        const char *p = std::strchr(letters, unit[0]);
        check(p && *p, "a known unit letter", {{"text", out}, {"case", info}});
        power = unit[0] == 'k' ? 1 : static_cast<int>(p - letters);
    } else if (!(opts & vek::human_SI)) {
        return 0;  // without the letter the power is not shown
    }
    u128 scale = 1;  // base to the power shown, or the one below it
    for (int k = 0; k < power; k++)
        scale *= base;
    const u128 limit = ~static_cast<u128>(0) / 10 / to / base;
    if (scale > limit) return 0;
    // The shown number in tenths of the unit.
    const u128 tenths = static_cast<u128>(std::strtoull(digits.c_str(), nullptr, 10)) * 10 +
                        (fraction.empty() ? 0 : static_cast<u128>(fraction[0] - '0'));
    // Rounded to tenths of the unit (a number below 10 after scaling), or to
    // whole units; or rounded to the base in the unit below and carried.
    const bool to_tenths = tenths == rounded(10 * num, to * scale, style);
    const bool to_units = tenths % 10 == 0 && tenths / 10 == rounded(num, to * scale, style);
    const bool carried =
        power > 0 && tenths == 10 && rounded(num, to * (scale / base), style) == base;
    check(to_tenths || to_units || carried, "the scaled amount, rounded as asked",
          {{"text", out}, {"case", info}});
    return 0;
}
