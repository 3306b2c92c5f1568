// --hyperlink: every entry name and heading inside a terminal hyperlink to
// the file, with the listing's layout and positions untouched.
#include <limits.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "harness.h"

namespace vek::e2e {
namespace {

// Runs vek with --hyperlink in fixture directories and checks the terminal links it writes.
// take_links() splits an output into its text without links and the links in order; tests compare
// that text with a run without links, and decoded_path() turns a URI back into a path to compare
// with the fixture's. Other tests spell out the expected bytes instead, built from kOpen, kEnd and
// kClose. The URIs carry the host name, so host_name() has to give the one the program writes.
// Each test builds its own fixture and shares no state with the others.
Command in(const Fixture &fx) {
    return std::move(Command(program("vek")).cwd(fx.root()));
}

// A link is kOpen, the URI, kEnd, the text and then kClose, which is itself a link start with an
// empty URI. Nothing stands between the two semicolons of kOpen, so a link written with parameters
// there would not be recognised. Since kClose begins with the bytes of kOpen, take_links() has to
// step over a whole kClose before it looks for the next start.
const std::string kOpen = "\033]8;;", kEnd = "\033\\", kClose = "\033]8;;\033\\";

struct Link {
    std::string uri;
    std::string text;  // what the link encloses
};

// OUT without its link sequences, and the links in order.  A malformed
// sequence fails the test.
std::pair<std::string, std::vector<Link>> take_links(const std::string &out) {
    std::string plain;
    std::vector<Link> links;
    // What lies before pos is already in plain or in links, and each round moves it past one whole
    // link.
    std::size_t pos = 0;
    while (true) {
        const std::size_t open = out.find(kOpen, pos);
        if (open == std::string::npos) break;
        plain += out.substr(pos, open - pos);
        const std::size_t end = out.find(kEnd, open + kOpen.size());
        // If the terminator is missing, end is npos and this search finds nothing either, so one
        // check covers both.
        const std::size_t close = out.find(kClose, end);
        if (end == std::string::npos || close == std::string::npos) {
            // ADD_FAILURE() does not leave the function, so what was read so far is returned,
            // without the text after this link start.
            ADD_FAILURE() << "unterminated link in " << escaped(out);
            return {plain, links};
        }
        // For a link at 0 with URI "u" and text "a", end is 6 and close is 9: the URI is the 1
        // byte at 5, the text the 1 byte at 8, and pos becomes 16.
        Link l{out.substr(open + kOpen.size(), end - open - kOpen.size()),
               out.substr(end + kEnd.size(), close - end - kEnd.size())};
        // The text runs to the first kClose, so a link opened inside another shows up in it as a
        // second kOpen.
        EXPECT_EQ(std::string::npos, l.text.find(kOpen)) << "nested link in " << escaped(out);
        plain += l.text;
        links.push_back(std::move(l));
        pos = close + kClose.size();
    }
    // With no link in the output pos is still 0 and this is the whole of it.
    plain += out.substr(pos);
    return {plain, links};
}

std::string host_name() {
    // Zeroed, and one byte longer than gethostname() is told, so the name ends in a NUL even if it
    // fills the rest.
    char name[HOST_NAME_MAX + 1] = {};
    return gethostname(name, sizeof name - 1) == 0 ? name : "";
}

// The path of a file URI of this host, decoded; the test fails on any byte
// written unencoded that should not be, or on lower-case hex digits.
std::string decoded_path(const std::string &uri) {
    const std::string prefix = "file://" + host_name();
    // rfind() from position 0 can match only at the start, which makes this a test for a prefix.
    EXPECT_EQ(0u, uri.rfind(prefix, 0)) << escaped(uri);
    std::string path;
    for (std::size_t i = prefix.size(); i < uri.size(); i++) {
        const char c = uri[i];
        // A "%" without two upper-case digits after it falls to the other branch, where "%" is not
        // a permitted byte and fails the test.
        if (c == '%' && i + 2 < uri.size() &&
            std::string("0123456789ABCDEF").find(uri[i + 1]) != std::string::npos &&
            std::string("0123456789ABCDEF").find(uri[i + 2]) != std::string::npos) {
            // "%5D" becomes the byte 0x5D, "]"; the 2 added here and the loop's own step pass all
            // three characters.
            path += static_cast<char>(std::stoi(uri.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            // The cast matters: isalnum() is undefined for the negative values a plain char may
            // have.
            EXPECT_TRUE(isalnum(static_cast<unsigned char>(c)) ||
                        std::string("-._~/").find(c) != std::string::npos)
                << "unencoded byte " << escaped(std::string(1, c)) << " in " << escaped(uri);
            path += c;
        }
    }
    return path;
}

TEST(Hyperlink, EveryFormatLaysOutAsWithout) {
    Fixture fx;
    fx.file("t/alpha").file("t/b c").file("t/tab\there").file("t/\xe4\xb8\xad\xe6\x96\x87");
    fx.file("t/exec", "", 0755).symlink("t/link", "alpha").fifo("t/pipe");
    // At 30 characters this name is wider than the widths 1, 9 and 24, so names that cannot fit
    // are laid out too.
    fx.file("t/sub/inner").file("t/" + std::string(30, 'w'));
    const std::vector<std::vector<std::string>> formats = {{},
                                                           {"-C"},
                                                           {"-x"},
                                                           {"-m"},
                                                           {"-1"},
                                                           {"-l"},
                                                           {"-R"},
                                                           {"-CF"},
                                                           {"-lF"},
                                                           {"-si", "-C"},
                                                           {"-D", "-l"},
                                                           {"-D", "-lR"},
                                                           {"--color=always", "-C"},
                                                           {"--color=always", "-lR"},
                                                           {"-a", "-x", "--color=always", "-F"}};
    for (const auto &format : formats)
        for (const char *width : {"1", "9", "24", "41", "80", "300"}) {
            // One thread: the layout does not depend on them, and many runs
            // with them are slow under the thread sanitizer.
            Command linked = in(fx).args({"-w", width, "t"}).env("VEK_THREADS", "1");
            linked.args(format);
            // Linked names show control characters as -q does.
            Command plain = linked;
            plain.arg("-q");
            // Added after the copy, so both commands share operands, width and environment.
            linked.arg("--hyperlink=always");
            const Result without = run(plain), with = run(linked);
            const auto [text, links] = take_links(with.out);
            EXPECT_BYTES_EQ(without.out, text)
                << "width " << width << " " << escaped(format.empty() ? "" : format[0]);
            // Without this an output with no links at all would pass the comparison of the texts.
            EXPECT_FALSE(links.empty());
            EXPECT_EQ(without.status, with.status);
        }
    // On a terminal, where auto turns links on, and with lines formatted
    // on worker threads.
    Command tty = in(fx).args({"-C", "t"}).terminal(24, 50);
    Command tty_linked = tty;
    tty_linked.arg("--hyperlink=auto");
    EXPECT_BYTES_EQ(run(tty).out, take_links(run(tty_linked).out).first);
    Fixture many;
    for (int i = 0; i < 2100; i++)
        many.file(std::to_string(i));
    Command lines = Command(program("vek")).cwd(many.root()).args({"-l"}).env("VEK_THREADS", "4");
    Command lines_linked = lines;
    lines_linked.arg("--hyperlink");
    const auto [text, links] = take_links(run(lines_linked).out);
    EXPECT_BYTES_EQ(run(lines).out, text);
    // One link for each of the 2100 files; nothing else in the long listing may carry one.
    EXPECT_EQ(2100u, links.size());
}

TEST(Hyperlink, UriOfEveryNameIsItsAbsolutePath) {
    Fixture fx;
    const std::vector<std::string> names = hostile_names();
    for (const std::string &name : names)
        fx.file("t/" + name);
    // Raw names, to compare each link's text with its path.
    const Result r = run(in(fx).args({"--hyperlink", "--show-control-chars", "-a", "t"}));
    ASSERT_EQ(0, r.status) << r.err;
    const auto [text, links] = take_links(r.out);
    // -a adds "." and "..", the two links beyond the names. It has to be an ASSERT, as links[1] is
    // read below.
    ASSERT_EQ(names.size() + 2, links.size());
    for (const Link &l : links) {
        // The entry "." links to the directory itself, with no "/." at the end of its path, while
        // ".." stays as written.
        const std::string expected = l.text == "." ? fx.path("t") : fx.path("t") + "/" + l.text;
        EXPECT_BYTES_EQ(expected, decoded_path(l.uri));
    }
    EXPECT_BYTES_EQ(fx.path("t") + "/..", decoded_path(links[1].uri));
}

TEST(Hyperlink, PathsOfOperandsAndHeadings) {
    Fixture fx;
    fx.file("t/a").file("t/sub/b");
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> paths;  // of the links, in order
    };
    const std::string t = fx.path("t");
    // Paths become absolute and lose "." parts and doubled or trailing slashes: "./t/./a" and
    // "t//a" both give t/a under the root. A ".." stays, since removing it together with the part
    // before it could name another file where that part is a symbolic link. "-R t" gives five
    // links: the heading t, the entries a and sub, the heading t/sub and the entry b.
    const Case cases[] = {
        {{"./t/./a", "t//a", "t/../t/a", t + "/a"}, {t + "/a", t + "/a", t + "/../t/a", t + "/a"}},
        {{"-d", ".", "t/"}, {fx.root(), t}},
        {{"-R", "t"}, {t, t + "/a", t + "/sub", t + "/sub", t + "/sub/b"}},
        {{"-R", "./t/sub"}, {t + "/sub", t + "/sub/b"}},
    };
    for (const Case &c : cases) {
        Command spec = in(fx).arg("--hyperlink");
        spec.args(c.args);
        const auto [text, links] = take_links(run(spec).out);
        // Stops the test before the loop can index either vector past its end.
        ASSERT_EQ(c.paths.size(), links.size()) << text;
        for (std::size_t i = 0; i < links.size(); i++)
            EXPECT_BYTES_EQ(c.paths[i], decoded_path(links[i].uri)) << i;
    }
    // The root itself.
    const auto [text, links] =
        take_links(run(Command(program("vek")).cwd("/").args({"--hyperlink", "-d", "."})).out);
    ASSERT_EQ(1u, links.size());
    // One slash follows the host: neither doubled nor followed by the operand's ".".
    EXPECT_EQ("file://" + host_name() + "/", links[0].uri);
}

TEST(Hyperlink, WhenWordsOfColor) {
    Fixture fx;
    fx.file("a");
    // The path goes in unencoded, so the fixture's path may hold only bytes that a URI carries as
    // they are.
    const std::string link = kOpen + "file://" + host_name() + fx.path("a") + kEnd + "a" + kClose;
    const std::string on = link + "\n";
    // These runs do not write to a terminal, so auto, tty and if-tty leave the name plain, while
    // the bare option counts as always. Of two options the later one wins.
    expect_cases(in(fx), {
                             {{"--hyperlink", "a"}, on},
                             {{"--hyperlink=always", "a"}, on},
                             {{"--hyperlink=yes", "a"}, on},
                             {{"--hyperlink=force", "a"}, on},
                             {{"--hyperlink=never", "a"}, "a\n"},
                             {{"--hyperlink=no", "a"}, "a\n"},
                             {{"--hyperlink=none", "a"}, "a\n"},
                             {{"--hyperlink=auto", "a"}, "a\n"},
                             {{"--hyperlink=tty", "a"}, "a\n"},
                             {{"--hyperlink=if-tty", "a"}, "a\n"},
                             {{"--hyperlink", "--hyperlink=never", "a"}, "a\n"},
                         });
    EXPECT_BYTES_EQ(on, run(in(fx).args({"--hyperlink=if-tty", "a"}).terminal(24, 80)).out);
    const Result bad = run(in(fx).args({"--hyperlink=sometimes", "a"}));
    EXPECT_EQ(1, bad.status);
    // Position 0 means the message has to open the diagnostics; more text may follow it.
    EXPECT_EQ(0u, bad.err.find("vek: invalid argument 'sometimes' for '--hyperlink'\n")) << bad.err;
}

TEST(Hyperlink, ColourInsideTheLinkIndicatorOutside) {
    Fixture fx;
    fx.dir("d");
    // -d lists the directory itself, so its own name is the one link.
    const Result r = run(in(fx).args({"--hyperlink", "--color=always", "-F", "d"}).arg("-d"));
    const std::string start = kOpen + "file://" + host_name() + fx.path("d") + kEnd;
    EXPECT_BYTES_EQ(start + "\033[0m\033[01;34md\033[0m" + kClose + "/\n", r.out);
}

// A name holding a link's own sequence would open a link inside vek's where
// names are written raw: under --hyperlink control characters show as "?",
// with --zero too, unless the command line says how names are shown.
TEST(Hyperlink, ControlCharactersOfNamesCannotOpenALink) {
    Fixture fx;
    const std::string name = "x\033]8;;mailto:a@b\033\\y";
    fx.file("t/" + name);
    const std::string open = kOpen + "file://" + host_name() + fx.path("t") + "/";
    // ESC is written %1B, "]" %5D, ";" %3B and the backslash %5C, so the URI keeps no byte that
    // could end it early.
    const std::string uri = open + "x%1B%5D8%3B%3Bmailto%3Aa%40b%1B%5Cy" + kEnd;
    // Only the two ESC bytes are control characters; the rest of the name is printable and stays.
    const std::string shown = "x?]8;;mailto:a@b?\\y";
    const std::string raw = name;
    // The URI is the same in every linked case: the quoting style changes only the text that the
    // link encloses.
    expect_cases(
        in(fx),
        {
            {{"--hyperlink"}, uri + shown + kClose + "\n"},
            {{"--hyperlink", "--zero"}, uri + shown + kClose + std::string(1, '\0')},
            {{"--hyperlink=never"}, raw + "\n"},
            {{"--zero"}, raw + std::string(1, '\0')},
            {{"--hyperlink", "-q"}, uri + shown + kClose + "\n"},
            {{"--hyperlink", "--show-control-chars"}, uri + raw + kClose + "\n"},
            {{"--hyperlink", "--zero", "-N"}, uri + raw + kClose + std::string(1, '\0')},
            {{"--hyperlink", "-b"}, uri + "x\\033]8;;mailto:a@b\\033\\\\y" + kClose + "\n"},
            {{"--hyperlink", "--quoting-style=literal"}, uri + raw + kClose + "\n"},
            // The environment's style is no choice of the command line.
            {{"--hyperlink"}, uri + shown + kClose + "\n", "", 0, {{"QUOTING_STYLE", "literal"}}},
        },
        {"t"});
}

}  // namespace
}  // namespace vek::e2e
