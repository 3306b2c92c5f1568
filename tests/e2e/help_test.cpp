// The usage hint, the help text and the version text.
#include <string>

#include "harness.h"

namespace vek::e2e {
namespace {

// Everything between the usage line and the closing lines.
const std::string help_body = text(R"--(
List information about the FILEs (the current directory by default).
Sort entries alphabetically if none of -cftuvSUX nor --sort is specified.

Mandatory arguments to long options are mandatory for short options too.
  -a, --all                  do not ignore entries starting with .
  -A, --almost-all           do not list implied . and ..
      --author               with -l, print the author of each file
  -b, --escape               print C-style escapes for nongraphic characters
      --block-size=SIZE      scale sizes by SIZE before printing them.  E.g.,
                               '--block-size=M' prints sizes in units of
                               1,048,576 bytes.  See SIZE format below.
  -B, --ignore-backups       do not list implied entries ending with ~
  -c                         with -lt: sort by, and show, ctime (time of last
                               modification of file status information)
                               with -l: show ctime and sort by name
                               otherwise: sort by ctime, newest first
  -C                         list entries by columns
      --color[=WHEN]         colorize the output.  WHEN defaults to 'always'
                               or can be 'never' or 'auto'.  More info below
  -d, --directory            list directory entries instead of contents,
                               and do not dereference symbolic links
  -D, --nimbe                generate output designed for Vells' nimbe mode
  -f                         do not sort, enable -aU, disable -ls --color
  -F, --classify             append indicator (one of */=>@|) to entries
      --file-type            likewise, except do not append '*'
      --format=WORD          across -x, commas -m, horizontal -x, long -l,
                               single-column -1, verbose -l, vertical -C
      --full-time            like -l --time-style=full-iso
  -g                         like -l, but do not list owner
      --git                  with a long listing, show each entry's git status
                               (index, then work tree; a directory sums up
                               what is below it)
      --git-ignore           do not list entries that git ignores
      --group-directories-first
                             group directories before files.
                               augment with a --sort option, but any
                               use of --sort=none (-U) disables grouping
      --header               with -l, print a line naming the columns
  -G, --no-group             in a long listing, don't print group names
  -h, --human-readable       with -l, print sizes in human readable format
                               (e.g., 1K 234M 2G)
      --si                   likewise, but use powers of 1000 not 1024
  -H, --dereference-command-line
                             follow symbolic links listed on the command line
      --dereference-command-line-symlink-to-dir
                             follow each command line symbolic link
                             that points to a directory
      --hide=PATTERN         do not list implied entries matching shell PATTERN
                               (overridden by -a or -A)
      --hyperlink[=WHEN]     hyperlink entry names to their files.  WHEN
                               defaults to 'always' or can be 'never' or
                               'auto'
      --icons[=WHEN]         show an icon before each entry name.  WHEN
                               defaults to 'always' or can be 'never' or
                               'auto'; VEK_ICONS and VEK_ICON_THEME choose them
      --indicator-style=WORD  append indicator with style WORD to entry names:
                               none (default), slash (-p),
                               file-type (--file-type), classify (-F)
  -i, --inode                print the index number of each file
  -I, --ignore=PATTERN       do not list implied entries matching shell PATTERN
      --json                 print one JSON object per entry, a line each,
                               with every field of the long listing
  -k, --kibibytes            use 1024-byte blocks
  -l                         use a long listing format
  -L, --dereference          when showing file information for a symbolic
                               link, show information for the file the link
                               references rather than for the link itself
  -m                         fill width with a comma separated list of entries
  -n, --numeric-uid-gid      like -l, but list numeric user and group IDs
  -N, --literal              print raw entry names (don't treat e.g. control
                               characters specially)
  -o                         like -l, but do not list group information
  -p, --indicator-style=slash
                             append / indicator to directories
      --octal-permissions    with -l, print the mode in octal before the
                               permissions
  -q, --hide-control-chars   print ? instead of non graphic characters
      --show-control-chars   show non graphic characters as-is (default
                             unless program is 'vek' and output is a terminal)
  -Q, --quote-name           enclose entry names in double quotes
      --quoting-style=WORD   use quoting style WORD for entry names:
                               literal, locale, shell, shell-always, c, escape
  -r, --reverse              reverse order while sorting
  -R, --recursive            list subdirectories recursively
  -s, --size                 print the allocated size of each file, in blocks
  -S                         sort by file size
      --sort=WORD            sort by WORD instead of name: none -U,
                             extension -X, size -S, time -t, version -v
      --time=WORD            with -l, show time as WORD instead of modification
                             time: atime -u, access -u, use -u, ctime -c,
                             or status -c; use specified time as sort key
                             if --sort=time
      --time-style=STYLE     with -l, show times using style STYLE:
                             full-iso, long-iso, iso, locale, relative
                             (such as '5 minutes ago'), +FORMAT.
                             FORMAT is interpreted like 'tymo'; if FORMAT is
                             FORMAT1<newline>FORMAT2, FORMAT1 applies to
                             non-recent files and FORMAT2 to recent files;
                             if STYLE is prefixed with 'posix-', STYLE
                             takes effect only outside the POSIX locale
  -t                         sort by modification time, newest first
  -T, --tabsize=COLS         assume tab stops at each COLS instead of 8
      --total-size           with -l or -s, give a directory the size and
                               blocks of all it holds, counted as du counts
      --tree[=DEPTH]         list each directory as a tree of its entries,
                               DEPTH levels deep (no limit by default)
  -u                         with -lt: sort by, and show, access time
                               with -l: show access time and sort by name
                               otherwise: sort by access time
  -U                         do not sort; list entries in directory order
  -v                         natural sort of (version) numbers within text
  -w, --width=COLS           assume screen width instead of current value
  -x                         list entries by lines instead of by columns
  -X                         sort alphabetically by entry extension
  -Z, --context              print any SELinux security context of each file
      --zero                 end every output line with a NUL byte instead
                               of a newline
  -1                         list one file per line
  -@, --xattrs               with -l, mark files that have extended
                               attributes with '@' and list them
      --help     display this help and exit
      --version  output version information and exit

SIZE is an integer and optional unit (example: 10M is 10*1024*1024).  Units
are K, M, G, T, P, E, Z, Y (powers of 1024) or KB, MB, ... (powers of 1000).

Using color to distinguish file types is disabled both by default and
with --color=never.  With --color=auto, vek emits color codes only when
standard output is connected to a terminal.  The VEK_COLORS environment
variable can change the settings.  Use the chromset command to set it.

Exit status:
 0  if OK,
 1  if minor problems (e.g., cannot access subdirectory),
 2  if serious trouble (e.g., cannot access command-line argument).
)--");

// The whole help text for a program invoked as USAGE_NAME whose last
// component is NAME; the translation line appears outside English locales.
std::string help_text(const std::string &usage_name, const std::string &name,
                      bool translation_line) {
    // help_body already lacks its leading newline and ends with one, so the usage line is followed
    // directly by "List information", with no blank line between, and every later piece can start
    // at the beginning of a line. With "/usr/local/bin/vek" as USAGE_NAME the text opens "Usage:
    // /usr/local/bin/vek [OPTION]... [FILE]...".
    std::string s = "Usage: " + usage_name + " [OPTION]... [FILE]...\n" + help_body;
    // The address is the build's (none: no such line).
    const std::string bug_address = VEK_TEST_BUG_ADDRESS;
    // Both branches leave exactly one blank line after the exit status table: help_body ends its
    // own last line, so the leading newline here makes an empty one. Without an address the home
    // page line comes right after the blank line; with one, the "Report" line stands between them.
    // Dropping the newline from either branch would make every help comparison fail for builds of
    // that kind.
    s += bug_address.empty() ? "\n" : "\nReport " + name + " bugs to " + bug_address + "\n";
    // These two lines depend on neither name nor on the locale, so they are the same for all
    // callers.
    s += "Ostra fernbox home page: <https://vek.invalid/>\n";
    s += "General help for Ostra software: <https://vek.invalid/help/>\n";
    // The caller decides, since nothing here looks at the locale: true for runs under the harness
    // default LC_ALL=C, false for an English one such as en_US.UTF-8. The line sits between the
    // general help line and the manual line, and the order matters because outputs are compared
    // byte for byte.
    if (translation_line)
        s += "Report translation errors in " + name + " to <https://vek.invalid/translations/>\n";
    // Takes NAME and not USAGE_NAME: a program started as /usr/local/bin/vek still points to "man
    // vek". This line ends the text in every variant, including its final newline.
    s += "Read the full manual with: man " + name + "\n";
    return s;
}

// The whole version text of the personality NAME.
std::string version_text(const std::string &name) {
    return name + " (Ostra fernbox) 0.2.0\n" + text(R"(
Copyright (C) 2026 The vek authors

Licensed under the MIT License <https://opensource.org/licenses/MIT>.
You are free to use, change and redistribute this program.
It comes with no warranty of any kind, as far as the law allows.

Written by the vek listing team and the fernbox maintainers.
)");
}

// The second line of standard error after an unknown option. It names vek literally, so it fits
// only runs of that personality. Not every usage error carries it: the invalid line width case
// below expects its message alone.
const std::string hint = "Try 'vek --help' for more information.\n";

// Returns a new Command by value on each call, so a test can chain setters such as argv0() or
// locale() onto it without affecting another test. The temporary lives until the end of the full
// expression, long enough for expect_case() to run it.
Command vek() {
    return Command(program("vek"));
}

TEST(Help, FullTextInTheCLocale) {
    // The case gives only arguments and standard output, so the defaults of Case also require an
    // empty standard error and exit status 0. No locale is set because the harness already starts
    // programs with LC_ALL=C, which does not count as English, hence the translation line.
    expect_case(vek(), {{"--help"}, help_text("vek", "vek", true)});
}

// Tells apart the two names that help_text() takes, which are equal in the other help tests: the
// usage line repeats argv[0] as given, while the closing lines use its last component.
TEST(Help, UsageLineShowsThePathClosingLinesTheName) {
    // argv0() changes only what the program sees as its own name; the executable started is still
    // the built vek, so nothing has to exist at /usr/local/bin/vek.
    expect_case(vek().argv0("/usr/local/bin/vek"),
                {{"--help"}, help_text("/usr/local/bin/vek", "vek", true)});
}

TEST(Help, SameTextForEveryPersonality) {
    // argv[0] defaults to the executable's last component, which has no directory part, so the
    // usage name and the plain name are both "vekcol". The option list comes from the same
    // help_body as for vek, so an option documented for one personality has to appear for all
    // three.
    expect_case(Command(program("vekcol")), {{"--help"}, help_text("vekcol", "vekcol", true)});
    expect_case(Command(program("veklong")), {{"--help"}, help_text("veklong", "veklong", true)});
}

TEST(Help, NoTranslationLineInEnglishLocales) {
    // locale() replaces the default LC_ALL=C and, as en_US.UTF-8 is not built in, also sets
    // LOCPATH to the directory of the test locales; if the locale is not there, the test fails.
    // Apart from the missing translation line, the expected text is the same as in the C locale.
    expect_case(vek().locale("en_US.UTF-8"), {{"--help"}, help_text("vek", "vek", false)});
}

// Options take effect from left to right, and the first one that ends the run decides the result.
// "--bogus --help" therefore gives an error with status 2 and no help, while "--help --bogus"
// prints the help with status 0 and never complains about the second option. Likewise, a bad value
// for -w is reported before a later --help is reached.
TEST(Help, OptionsAreHandledInOrder) {
    // Built once because four of the six cases expect this same text.
    const std::string help = help_text("vek", "vek", true);
    // Cases that stop at {arguments, output} rely on the defaults for an empty standard error and
    // status 0. The last two check abbreviated long options: "--hel" can only be the start of
    // --help, while "--he" also fits --header.
    expect_cases(vek(),
                 {
                     {{"--bogus", "--help"}, "", "vek: unrecognized option '--bogus'\n" + hint, 2},
                     {{"-w", "0", "--help"}, "", "vek: invalid line width: 0\n", 2},
                     {{"--help", "--bogus"}, help},
                     {{"--help", "--version"}, help},
                     {{"--hel"}, help},
                     // --header shares its start, but --he keeps its meaning.
                     {{"--he"}, help},
                 });
}

// Every write to /dev/full fails with ENOSPC. If output is buffered, that shows only at the flush,
// so the program has to check for errors there as well and not just while it produces text. The
// case pairs a long text with a short one, and both must end with status 2, not 0.
TEST(Help, WriteErrorOnAFullDevice) {
    // Standard output goes to the device instead of a pipe, so nothing is captured and the
    // expected output is empty; standard error is still captured. The system's wording of the
    // error is stable because the default environment sets LC_ALL=C.
    expect_cases(vek().stdout_to(Stdout::dev_full),
                 {
                     {{"--help"}, "", "vek: write error: No space left on device\n", 2},
                     {{"--version"}, "", "vek: write error: No space left on device\n", 2},
                 });
}

TEST(Version, WholeText) {
    // Compares the licence and author lines too, not only the first line, and requires an empty
    // standard error and status 0 through the defaults of Case.
    expect_case(vek(), {{"--version"}, version_text("vek")});
}

// Each personality is started with argv[0] set to "/opt/x", whose last component matches none of
// the three names. A program that took its name from argv[0] would print "x (Ostra fernbox) 0.2.0"
// and fail, unlike in the help text, where the usage line does follow argv[0].
TEST(Version, FirstLineNamesThePersonality) {
    // The name comes from the build, not from how the program was invoked.
    for (const char *name : {"vek", "vekcol", "veklong"})
        expect_case(Command(program(name)).argv0("/opt/x"), {{"--version"}, version_text(name)});
}

}  // namespace
}  // namespace vek::e2e
