// The quoting engine on random styles, flags, extra characters, custom quote
// strings, arguments (with or without a length) and buffer sizes, in the C,
// C.UTF-8 and zh_CN.GB18030 locales (the last when LOCPATH holds it).
// Checks: nothing is written past the buffer, the result is the length a
// size query reported, a short buffer holds a prefix of the full text, errno
// is kept, the allocating and slot forms agree, and the reversible styles
// read back to the argument.
#include <errno.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <locale.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "quotearg.h"

namespace {

using vek::fuzz::check;

const char *const locale_names[] = {"C", "C.UTF-8", "zh_CN.GB18030"};
vek::fuzz::Locales locales(locale_names);

// Reads a shell word as the two shell styles write it: bytes between
// apostrophes are literal, and a backslash outside them takes the next byte.
std::optional<std::string> read_shell_word(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); i++) {
        if (s[i] == '\'') {
            const std::size_t end = s.find('\'', i + 1);
            if (end == std::string_view::npos) return std::nullopt;
            out.append(s.substr(i + 1, end - i - 1));
            i = end;
        } else if (s[i] == '\\') {
            if (++i == s.size()) return std::nullopt;
            out += s[i];
        } else {
            out += s[i];
        }
    }
    return out;
}

// The bytes of the character of the current locale that starts at S[I]; 1
// for an invalid or incomplete one.
std::size_t char_length(std::string_view s, std::size_t i) {
    mbstate_t state{};
    const std::size_t k = mbrtowc(nullptr, s.data() + i, s.size() - i, &state);
    return k == static_cast<std::size_t>(-1) || k == static_cast<std::size_t>(-2) || k == 0 ? 1 : k;
}

// Reads backslash escapes as the styles with escapes write them, a character
// of the current locale at a time (a trailing byte may look like a
// backslash): \a \b \f \n \r \t \v, one to three octal digits, and a
// backslash before any other character for that character. In a C string two
// adjacent double quotes join two literals (the trigraph split).
std::optional<std::string> read_escapes(std::string_view s, bool c_string) {
    static const char letters[] = "abfnrtv";
    static const char controls[] = "\a\b\f\n\r\t\v";
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        const char c = s[i];
        if (c_string && c == '"') {
            if (i + 1 == s.size() || s[i + 1] != '"') return std::nullopt;
            i += 2;
        } else if (c != '\\') {
            const std::size_t k = char_length(s, i);
            out.append(s.substr(i, k));
            i += k;
        } else if (++i == s.size()) {
            return std::nullopt;
        } else if (s[i] >= '0' && s[i] <= '7') {
            unsigned value = 0;
            for (std::size_t digits = 0; digits < 3 && i < s.size() && s[i] >= '0' && s[i] <= '7';
                 digits++, i++)
                value = value * 8 + static_cast<unsigned>(s[i] - '0');
            out += static_cast<char>(value);
        } else if (const char *p = std::strchr(letters, s[i]); p && *p) {
            out += controls[p - letters];
            i++;
        } else {
            const std::size_t k = char_length(s, i);
            out.append(s.substr(i, k));
            i += k;
        }
    }
    return out;
}

// Whether a character of the current locale starts at S[AT], reading S from
// its start a character at a time.
bool starts_character(std::string_view s, std::size_t at) {
    std::size_t i = 0;
    while (i < at)
        i += char_length(s, i);
    return i == at;
}

// Bytes that stand for something else after a backslash.
bool escape_letter(unsigned char c) {
    return c != '\0' && std::strchr("abfnrtv01234567", c);
}

bool ascii(std::string_view s) {
    for (const char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

bool has_escape_letter(std::string_view s) {
    for (const char c : s)
        if (escape_letter(static_cast<unsigned char>(c)) || c == '\\') return true;
    return false;
}

std::string quote(std::string_view arg, std::size_t argsize, const vek::quoting_options &o) {
    const std::size_t len = vek::quotearg_buffer(nullptr, 0, arg.data(), argsize, &o);
    std::string out(len + 1, '\x7f');
    check(vek::quotearg_buffer(out.data(), out.size(), arg.data(), argsize, &o) == len &&
              out[len] == '\0',
          "a buffer of the size asked for takes the text and its NUL");
    out.resize(len);
    return out;
}

void check_round_trip(const vek::quoting_options &o, std::string_view arg, std::size_t argsize,
                      const std::string &quoted) {
    const int style = o.style;
    const bool raw_style = style == vek::literal_quoting_style ||
                           style == vek::shell_quoting_style ||
                           style == vek::shell_always_quoting_style;
    // In the styles without escapes, this flag makes a form for display only.
    if (raw_style && (o.flags & vek::QA_ESCAPE_UNPRINTABLE)) return;
    std::string name(argsize == SIZE_MAX ? std::string(arg.data()) : std::string(arg));
    if (raw_style && (o.flags & vek::QA_ELIDE_NULL_BYTES)) std::erase(name, '\0');
    // Extra characters that are escape letters would read back as controls.
    for (unsigned c = 0; c < 256; c++)
        if (((o.quote_these_too[c / 32] >> (c % 32)) & 1) &&
            escape_letter(static_cast<unsigned char>(c)))
            return;

    std::optional<std::string> back;
    switch (style) {
        case vek::literal_quoting_style:
            back = quoted;
            break;
        case vek::shell_quoting_style:
        case vek::shell_always_quoting_style:
            back = read_shell_word(quoted);
            break;
        case vek::escape_quoting_style:
            back = read_escapes(quoted, false);
            break;
        default: {
            // The quotes are those of the argument "a" quoted without eliding.
            vek::quoting_options plain = o;
            plain.flags &= ~vek::QA_ELIDE_OUTER_QUOTES;
            std::memset(plain.quote_these_too, 0, sizeof plain.quote_these_too);
            const std::string a = quote("a", 1, plain);
            const std::size_t at = a.rfind('a');
            const std::string left = a.substr(0, at), right = a.substr(at + 1);
            if (right.empty() || has_escape_letter(left) || has_escape_letter(right)) return;
            // Custom quotes that are parts of multibyte characters can join
            // the text's characters: only whole ones are read back.
            if (MB_CUR_MAX > 1 && !(ascii(left) && ascii(right))) return;
            // Quotes left out only when nothing needed them: the closing quote
            // cannot then occur at all.
            // The closing quote counts only where a character of the quoted
            // text (read from after the opening quote) starts: bytes equal to
            // it inside a multibyte character are that character's.
            const bool quoted_form =
                quoted.size() >= left.size() + right.size() &&
                quoted.compare(0, left.size(), left) == 0 &&
                quoted.compare(quoted.size() - right.size(), right.size(), right) == 0 &&
                starts_character(std::string_view(quoted).substr(left.size()),
                                 quoted.size() - left.size() - right.size());
            const bool may_elide =
                style == vek::c_maybe_quoting_style || (o.flags & vek::QA_ELIDE_OUTER_QUOTES);
            if (!quoted_form) {
                check(may_elide, "quotes are left out only where they may be",
                      {{"quoted", quoted}, {"left", left}, {"right", right}});
                back = quoted;
            } else {
                back = read_escapes(
                    std::string_view(quoted).substr(left.size(),
                                                    quoted.size() - left.size() - right.size()),
                    style == vek::c_quoting_style || style == vek::c_maybe_quoting_style);
            }
            break;
        }
    }
    const std::string style_name = std::to_string(style) + " flags " + std::to_string(o.flags);
    check(back && *back == name, "the quoted text reads back to the argument",
          {{"style", style_name},
           {"argument", name},
           {"quoted", quoted},
           {"read back", back ? *back : "(malformed)"}});
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    locales.find();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    locales.choose(in.ConsumeIntegralInRange<std::size_t>(0, 2));

    vek::quoting_options o{};
    o.style = static_cast<vek::quoting_style>(in.ConsumeIntegralInRange(0, 8));
    o.flags = in.ConsumeIntegralInRange(0, 15);
    for (int k = in.ConsumeIntegralInRange(0, 4); k > 0; k--) {
        const unsigned c = in.ConsumeIntegral<std::uint8_t>();
        o.quote_these_too[c / 32] |= 1u << (c % 32);
    }
    const std::string left = in.ConsumeRandomLengthString(8);
    const std::string right = in.ConsumeRandomLengthString(8);
    if (o.style == vek::custom_quoting_style) {
        o.left_quote = left.c_str();
        o.right_quote = right.c_str();
    }
    const bool counted = in.ConsumeBool();
    const std::uint8_t size_pick = in.ConsumeIntegral<std::uint8_t>();
    const int slot = in.ConsumeIntegralInRange(0, 9);
    const std::string arg = in.ConsumeRemainingBytesAsString();
    const std::size_t argsize = counted ? arg.size() : SIZE_MAX;

    errno = 4242;
    const std::size_t len = vek::quotearg_buffer(nullptr, 0, arg.c_str(), argsize, &o);
    check(errno == 4242, "errno is kept");
    const std::string full = quote(arg, argsize, o);

    // An exactly sized heap buffer, so that any write past it is caught.
    const std::size_t buffersize = size_pick % (len + 2);
    char *buffer = static_cast<char *>(malloc(buffersize ? buffersize : 1));
    check(vek::quotearg_buffer(buffer, buffersize, arg.c_str(), argsize, &o) == len,
          "a short buffer gets the full length back");
    const std::size_t kept = buffersize < len ? buffersize : len;
    check(std::memcmp(buffer, full.data(), kept) == 0 && (buffersize <= len || buffer[len] == '\0'),
          "a short buffer holds a prefix of the text", {{"full", full}, {"short", {buffer, kept}}});
    free(buffer);

    std::size_t alloc_size = 0;
    char *alloc = vek::quotearg_alloc_mem(arg.c_str(), argsize, &alloc_size, &o);
    check(alloc_size == len && std::memcmp(alloc, full.data(), len) == 0 && alloc[len] == '\0',
          "the allocating form gives the same text",
          {{"full", full}, {"allocated", {alloc, alloc_size}}});
    free(alloc);

    // The slot forms add their two flags to the style's plain options.
    if (o.style != vek::custom_quoting_style) {
        vek::quoting_options plain{};
        plain.style = o.style;
        plain.flags = vek::QA_ELIDE_NULL_BYTES | vek::QA_ESCAPE_UNPRINTABLE;
        const std::string expected = quote(arg, argsize, plain);
        const char *slotted = counted
                                  ? vek::quotearg_n_style_mem(slot, o.style, arg.data(), argsize)
                                  : vek::quotearg_n_style(slot, o.style, arg.c_str());
        check(expected == slotted, "the slot form gives the plain style's text",
              {{"expected", expected}, {"slot", slotted}});
    }

    check_round_trip(o, arg, argsize, full);
    return 0;
}
