#include "names.h"

#include <locale.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "output.h"
#include "quotearg.h"
#include "settings.h"
#include "test_locale.h"

namespace vek {
namespace {

struct Quoted {
    std::string text;
    std::size_t len;
    std::size_t width;
    bool operator==(const Quoted &) const = default;
};

Quoted quoted(bool simply, const std::string &name, const quoting_options &o, bool measure) {
    Quoted q{"", 0, 12345};
    Text_sink sink(q.text);
    q.len = simply ? quote_name_simply(&sink, name.c_str(), &o, measure ? &q.width : nullptr)
                   : quote_name(&sink, name.c_str(), &o, measure ? &q.width : nullptr);
    return q;
}

// The names to quote: every byte alone, between letters and doubled, every
// pair of bytes that quoting treats apart, random names and one longer than
// any buffer kept for quoting.
std::vector<std::string> names_to_quote() {
    std::vector<std::string> names;
    for (int c = 1; c < 256; c++) {
        const char b = static_cast<char>(c);
        names.push_back(std::string(1, b));
        names.push_back(std::string("a") + b + "z");
        names.push_back(std::string(2, b));
    }
    const std::string special = " !\"#$&'()*:;<=>?[\\]^`{|}~\t\n\x7f\x80\xc3\xa9\xe2";
    for (char a : special)
        for (char b : special)
            names.push_back(std::string{a, b});
    std::uint64_t seed = 2027;
    const auto next = [&seed] {
        seed = seed * 6364136223846793005u + 1442695040888963407u;
        return static_cast<std::uint32_t>(seed >> 33);
    };
    for (int i = 0; i < 2000; i++) {
        std::string name(1 + next() % 16, ' ');
        for (char &c : name)
            c = next() % 2 ? static_cast<char>('a' + next() % 26)
                           : static_cast<char>(1 + next() % 255);
        names.push_back(name);
    }
    names.push_back(std::string(10000, 'x') + "'y");
    names.push_back(std::string(10000, 'x'));
    return names;
}

// Every quoting style, with the flags and extra characters the listing sets.
std::vector<quoting_options> option_sets() {
    struct Variant {
        int flags;
        const char *extra;
    } const variants[] = {{0, ""}, {0, " "}, {QA_SPLIT_TRIGRAPHS, ":*=>@|"}};
    std::vector<quoting_options> sets;
    for (int style = 0; style <= custom_quoting_style; style++)
        for (const Variant &v : variants) {
            quoting_options o{};
            if (style == custom_quoting_style)
                set_custom_quoting(&o, "<<", ">>");
            else
                set_quoting_style(&o, static_cast<quoting_style>(style));
            set_quoting_flags(&o, v.flags);
            for (const char *p = v.extra; *p; p++)
                set_char_quoting(&o, *p, 1);
            resolve_quote_marks(&o);
            sets.push_back(o);
        }
    return sets;
}

// Compares the direct paths with the quoting engine in LOCALE, with '?'
// replacing what cannot be shown or not; run in a process of its own,
// which exits 0 when every name came out the same.
void compare_in(const char *locale, bool qmark) {
    Settings s;
    s.qmark_funny_chars = qmark;
    install_settings(s);
    if (!entered_locale(locale)) _exit(2);
    // Each set at an address of its own for the whole run.
    const std::vector<quoting_options> sets = option_sets();
    const std::vector<std::string> names = names_to_quote();
    int differ = 0;
    for (const quoting_options &o : sets)
        for (const std::string &name : names)
            for (const bool measure : {false, true})
                if (!(quoted(false, name, o, measure) == quoted(true, name, o, measure)) &&
                    ++differ <= 5)
                    fprintf(stderr, "style %d flags %d measure %d name %s: \"%s\" != \"%s\"\n",
                            o.style, o.flags, measure, name.c_str(),
                            quoted(false, name, o, measure).text.c_str(),
                            quoted(true, name, o, measure).text.c_str());
    _exit(differ ? 1 : 0);
}

TEST(QuoteName, DirectPathsMatchTheQuotingEngine) {
    for (const char *locale : {"C", "C.UTF-8", "zh_CN.GB18030"})
        for (const bool qmark : {false, true})
            EXPECT_EXIT(compare_in(locale, qmark), testing::ExitedWithCode(0), "")
                << locale << (qmark ? " with" : " without") << " question marks";
}

}  // namespace
}  // namespace vek
