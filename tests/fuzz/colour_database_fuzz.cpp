// chromset's database reader on random text: a database it accepts gives a
// value that vek's parser reads back as exactly the decoded slots and rules
// (vek_colors_value itself aborts if vek would reject it), and a database it
// rejects names a line of the text and a word on that line.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "colour_database.h"
#include "fuzz_check.h"

namespace {

using vek::fuzz::check;

// The lines of TEXT as the reader counts them.
std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    static const char *const terms[] = {nullptr, "", "xterm-256color", "vt100", "dumb"};
    const char *term = terms[in.ConsumeIntegralInRange<std::size_t>(0, 4)];
    const char *colorterm = in.ConsumeBool() ? "truecolor" : nullptr;
    const std::string text = in.ConsumeRemainingBytesAsString();

    vek::Colour_scheme scheme;
    vek::Database_error error{};
    if (!vek::read_color_database(text, {term, colorterm}, &scheme, &error)) {
        const std::vector<std::string> lines = lines_of(text);
        check(error.line >= 1 && error.line <= lines.size(), "the error names a line of the text",
              {{"text", text}});
        check(lines[error.line - 1].find(error.word) != std::string::npos,
              "the error names a word of its line", {{"text", text}, {"word", error.word}});
        return 0;
    }

    const std::string value = vek::vek_colors_value(scheme);
    vek::Indicator_table table = vek::builtin_indicators;
    vek::color_ext_type *rules = nullptr;
    std::string buf(value.size(), '\0');
    check(vek::parse_color_value(value.c_str(), buf.data(), table, &rules), "vek reads the value",
          {{"value", value}});
    for (std::size_t slot = 0; slot < table.size(); slot++) {
        const vek::bin_str &s = table[slot];
        const std::string got = s.string ? std::string(s.string, s.len) : std::string();
        const std::optional<vek::Colour_field> &want = scheme.slots[slot];
        const vek::bin_str &builtin = vek::builtin_indicators[slot];
        check(want ? got == want->bytes && s.string : s.string == builtin.string,
              "each slot reads back as the database decodes it", {{"value", value}});
    }
    std::size_t i = scheme.rules.size();
    for (const vek::color_ext_type *e = rules; e; e = e->next) {
        check(i > 0, "no more rules than the database has", {{"value", value}});
        const vek::Suffix_rule &rule = scheme.rules[--i];
        check(std::string(e->ext.string, e->ext.len) == rule.suffix.bytes &&
                  std::string(e->seq.string, e->seq.len) == rule.value.bytes,
              "each rule reads back as the database decodes it", {{"value", value}});
    }
    check(i == 0, "every rule of the database reads back", {{"value", value}});
    vek::free_color_ext_list(&rules);
    return 0;
}
