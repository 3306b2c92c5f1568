/*
 * Checks the text that the version_etc functions and emit_bug_reporting_address write to a stream.
 * A test sets the package info, captures one call's output as a string, and compares its end, its
 * lines or the whole of it with what is expected. The info is shared state that outlasts a call,
 * so the fixture resets it, with the locale, before each test.
 */
#include "version_etc.h"

#include <gtest/gtest.h>
#include <locale.h>
#include <stdlib.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace vek {
namespace {

// Eleven names and a closing null serve both ways of passing authors: by count, where a test uses
// the first n, and by array, where the null marks the end.
const char *const names[] = {"N1", "N2", "N3", "N4",  "N5",  "N6",
                             "N7", "N8", "N9", "N10", "N11", nullptr};

const Version_etc_info no_packager = {"Example Holder", 2031,    nullptr, nullptr, nullptr,
                                      nullptr,          nullptr, nullptr, nullptr};

// Collects what a writer puts on a stream.
template <typename Write>
std::string capture(Write write) {
    char *buf = nullptr;
    size_t len = 0;
    FILE *stream = open_memstream(&buf, &len);
    if (!stream) return "open_memstream failed";
    write(stream);
    // The stream must be closed before buf and len are read: open_memstream brings them up to date
    // only on a flush or close. The buffer is then the caller's to free.
    fclose(stream);
    std::string out(buf, len);
    free(buf);
    return out;
}

// A final newline adds no empty line, but blank lines inside the text are kept: "a\n\nb\n" gives
// "a", "" and "b".
std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool ends_with(const std::string &text, const std::string &tail) {
    // The size test comes first because the subtraction is unsigned and would wrap for a text
    // shorter than the tail.
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

class VersionEtc : public ::testing::Test {
  protected:
    void SetUp() override {
        setlocale(LC_ALL, "C");
        // Tests put their own info in place, some of it local to the test body, so each one starts
        // again from this static one.
        version_etc_set_info(&no_packager);
    }
};

// Lines break after the third name once there are four, and after the seventh once there are
// eight. From ten authors on, nine are named and the rest become "others".
TEST_F(VersionEtc, AuthorLineDependsOnTheNumberOfAuthors) {
    struct Case {
        std::size_t n;
        const char *expected;
    } const cases[] = {
        {1, "Written by N1.\n"},
        {2, "Written by N1 and N2.\n"},
        {3, "Written by N1, N2, and N3.\n"},
        {4, "Written by N1, N2, N3,\nand N4.\n"},
        {5, "Written by N1, N2, N3,\nN4, and N5.\n"},
        {6, "Written by N1, N2, N3,\nN4, N5, and N6.\n"},
        {7, "Written by N1, N2, N3,\nN4, N5, N6, and N7.\n"},
        {8, "Written by N1, N2, N3,\nN4, N5, N6, N7,\nand N8.\n"},
        {9, "Written by N1, N2, N3,\nN4, N5, N6, N7,\nN8, and N9.\n"},
        {10, "Written by N1, N2, N3,\nN4, N5, N6, N7,\nN8, N9, and others.\n"},
        {11, "Written by N1, N2, N3,\nN4, N5, N6, N7,\nN8, N9, and others.\n"},
    };
    for (const Case &c : cases) {
        std::string out = capture(
            [&](FILE *s) { version_etc_arn(s, "vek", "Ostra fernbox", "1.0", names, c.n); });
        // The licence block's closing blank line comes right before it.
        EXPECT_TRUE(ends_with(out, std::string("\n\n") + c.expected)) << c.n << ":\n" << out;
    }
}

TEST_F(VersionEtc, ZeroAuthorsAborts) {
    // The call runs in a child process, so its death does not end the test runner.
    EXPECT_DEATH(version_etc_arn(stdout, "vek", "Ostra fernbox", "1.0", names, 0), "");
}

TEST_F(VersionEtc, VariantsAgreeOnTheAuthorsTheyTake) {
    // The form that takes an explicit count is the reference for the two that find the end of the
    // authors themselves.
    auto arn = [](std::size_t n) {
        return capture([&](FILE *s) { version_etc_arn(s, "vek", "P", "1", names, n); });
    };
    const char *const two[] = {"N1", "N2", nullptr};
    EXPECT_EQ(capture([&](FILE *s) { version_etc(s, "vek", "P", "1", "N1", "N2", nullptr); }),
              arn(2));
    EXPECT_EQ(capture([&](FILE *s) { version_etc_ar(s, "vek", "P", "1", two); }), arn(2));
    EXPECT_EQ(capture([&](FILE *s) { version_etc_ar(s, "vek", "P", "1", names); }), arn(11));
    // The argument list is read up to ten names at most.
    EXPECT_EQ(capture([&](FILE *s) {
                  version_etc(s, "vek", "P", "1", "N1", "N2", "N3", "N4", "N5", "N6", "N7", "N8",
                              "N9", "N10", "N11", "N12", nullptr);
              }),
              arn(10));
}

TEST_F(VersionEtc, HeaderLinesPrecedeTheLicenceBlock) {
    const Version_etc_info packaged = {"Example Holder", 2031,    "Distro", "1.0-3", nullptr,
                                       nullptr,          nullptr, nullptr,  nullptr};
    const Version_etc_info packaged_unversioned = {
        "Example Holder", 2031, "Distro", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    const Version_etc_info no_year = {"Example Holder", 0,       nullptr, nullptr, nullptr,
                                      nullptr,          nullptr, nullptr, nullptr};
    struct Case {
        const Version_etc_info *info;
        const char *command_name;
        std::vector<std::string> expected;
    } const cases[] = {
        {&no_packager, "vek", {"vek (Ostra fernbox) 9.4", "Copyright (C) 2031 Example Holder"}},
        {&no_packager, nullptr, {"Ostra fernbox 9.4", "Copyright (C) 2031 Example Holder"}},
        {&packaged,
         "vek",
         {"vek (Ostra fernbox) 9.4", "Packaged by Distro (1.0-3)",
          "Copyright (C) 2031 Example Holder"}},
        {&packaged_unversioned,
         "vek",
         {"vek (Ostra fernbox) 9.4", "Packaged by Distro", "Copyright (C) 2031 Example Holder"}},
        {&no_year, "vek", {"vek (Ostra fernbox) 9.4"}},
    };
    for (const Case &c : cases) {
        version_etc_set_info(c.info);
        std::vector<std::string> lines = lines_of(capture([&](FILE *s) {
            version_etc(s, c.command_name, "Ostra fernbox", "9.4", "N1", nullptr);
        }));
        // With two header lines the output has eight: header at 0 and 1, blank at 2, licence at 3
        // to 5, blank at 6, author at 7. The size is asserted first since the checks below index
        // by position.
        std::size_t n = c.expected.size();
        // Header, blank line, three licence lines, blank line, author line.
        ASSERT_EQ(lines.size(), n + 6);
        for (std::size_t i = 0; i < n; i++)
            EXPECT_EQ(lines[i], c.expected[i]);
        EXPECT_EQ(lines[n], "");
        for (std::size_t i = n + 1; i < n + 4; i++)
            EXPECT_NE(lines[i], "");
        EXPECT_EQ(lines[n + 4], "");
        EXPECT_EQ(lines[n + 5], "Written by N1.");
    }
}

TEST_F(VersionEtc, BugReportingAddressShowsWhatIsSet) {
    // Every field is set here, so each optional line appears; with no_packager, where they are
    // null, only the leading newline is left.
    const Version_etc_info all = {"H",
                                  2031,
                                  "Distro",
                                  "1",
                                  "https://distro.example/bugs",
                                  "Ostra fernbox",
                                  "bugs@example.org",
                                  "https://example.org/vek",
                                  "https://example.org/help"};
    struct Case {
        const Version_etc_info *info;
        const char *expected;
    } const cases[] = {
        {&no_packager, "\n"},
        {&all,
         "\nReport bugs to: bugs@example.org\n"
         "Report Distro bugs to: https://distro.example/bugs\n"
         "Ostra fernbox home page: <https://example.org/vek>\n"
         "General help: <https://example.org/help>\n"},
    };
    for (const Case &c : cases) {
        version_etc_set_info(c.info);
        EXPECT_EQ(capture([](FILE *s) { emit_bug_reporting_address(s); }), c.expected);
    }
}

}  // namespace
}  // namespace vek
