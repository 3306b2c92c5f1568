// mbsnwidth, ostra_mbswidth and mbsalign on random bytes in the C, C.UTF-8
// and zh_CN.GB18030 locales (the last when LOCPATH holds it), with random
// flags, field widths, alignments and exactly sized destinations: widths are
// -1 only when the flags reject something, the NUL-terminated and counted
// forms agree, the aligned text never exceeds its buffer, is the same with
// any buffer that holds it, is cut to a prefix in a short one, and the
// allocating form gives the same text.
#include <fuzzer/FuzzedDataProvider.h>
#include <locale.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_check.h"
#include "mbsalign.h"
#include "mbswidth.h"

namespace {

using vek::fuzz::check;

const char *const locale_names[] = {"C", "C.UTF-8", "zh_CN.GB18030"};
vek::fuzz::Locales locales(locale_names);

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    locales.find();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    locales.choose(in.ConsumeIntegralInRange<std::size_t>(0, 2));
    const int width_flags = in.ConsumeIntegralInRange(0, 3);
    const int align_flags = in.ConsumeIntegralInRange(0, 15);
    const auto align = static_cast<vek::mbs_align_t>(in.ConsumeIntegralInRange(0, 2));
    const std::size_t field = in.ConsumeBool() ? in.ConsumeIntegralInRange<std::size_t>(0, 300)
                                               : in.ConsumeIntegral<std::size_t>();
    const std::uint16_t size_pick = in.ConsumeIntegral<std::uint16_t>();
    const std::string bytes = in.ConsumeRemainingBytesAsString();
    const std::string text = bytes.c_str();

    const int counted = vek::mbsnwidth(bytes.data(), bytes.size(), width_flags);
    check(counted >= -1, "a width is -1 or more");
    if (width_flags == 0)
        check(counted >= 0, "without flags nothing is rejected", {{"text", bytes}});
    check(vek::mbsnwidth(text.data(), text.size(), width_flags) ==
              vek::ostra_mbswidth(text.c_str(), width_flags),
          "the counted and NUL-terminated forms agree", {{"text", text}});

    // Fields far wider than any text are padded: keep those to a sane size.
    const std::size_t requested = field > 100000 ? field % 100000 : field;
    std::size_t width = requested;
    const std::size_t need = vek::mbsalign(text.c_str(), nullptr, 0, &width, align, align_flags);
    if (need == SIZE_MAX) {
        check(!(align_flags & vek::MBA_UNIBYTE_FALLBACK), "the fallback never fails",
              {{"text", text}});
        return 0;
    }
    check(width <= requested, "the text takes at most the field's columns", {{"text", text}});

    std::string full(need + 1, '\x7f');
    std::size_t full_width = requested;
    check(vek::mbsalign(text.c_str(), full.data(), full.size(), &full_width, align, align_flags) ==
                  need &&
              full_width == width && std::strlen(full.c_str()) == need,
          "a buffer of the size asked for takes the whole text", {{"text", text}});
    full.resize(need);

    const std::size_t short_size = size_pick % (need + 1);
    char *buf = static_cast<char *>(malloc(short_size ? short_size : 1));
    std::size_t short_width = requested;
    check(vek::mbsalign(text.c_str(), buf, short_size, &short_width, align, align_flags) == need,
          "a short buffer gets the full size back", {{"text", text}});
    if (short_size > 0) {
        const std::size_t kept = std::strlen(buf);
        check(kept < short_size && full.compare(0, kept, buf) == 0,
              "a short buffer holds a prefix of the text", {{"full", full}, {"short", buf}});
    }
    free(buf);

    std::size_t alloc_width = requested;
    char *alloc = vek::ambsalign(text.c_str(), &alloc_width, align, align_flags);
    check(alloc && full == alloc && alloc_width == width, "the allocating form agrees",
          {{"full", full}, {"allocated", alloc ? alloc : "(null)"}});
    free(alloc);
    return 0;
}
