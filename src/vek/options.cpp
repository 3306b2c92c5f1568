/*
 * Turns the command line and the environment into one Settings record. decode_switches fills it in
 * layers, each able to override the one before: the personality picked by vek_mode, the
 * environment variables, then the actions of the option rows, run in the order getopt_long returns
 * them. Values that depend on several options are derived after the last one is read. What the
 * derivations need but is no setting travels in a Decoding that is handed to each action.
 * set_up_settings then completes the record and moves it into the global settings, which the code
 * here reads only after that.
 */
#include "options.h"

#include <error.h>
#include <getopt.h>
#include <libintl.h>
#include <locale.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "argmatch.h"
#include "colour.h"
#include "exit_status.h"
#include "hard_locale.h"
#include "human.h"
#include "hyperlink.h"
#include "icons.h"
#include "long_format.h"
#include "option_table.h"
#include "quotearg.h"
#include "settings.h"
#include "translate.h"
#include "tuning.h"
#include "usage.h"
#include "vek_mode.h"
#include "worker_pool.h"
#include "xmalloc.h"
#include "xstrtol.h"

namespace vek {

// What decoding keeps besides the settings themselves.
struct Decoding {
    // Refers to the record owned by set_up_settings, so a Decoding must not outlive that call.
    Settings &s;
    // The style last chosen for listed names. derive_quoting_options builds both sets of quoting
    // options from it; literal stays in force when neither personality, environment nor option
    // picks another.
    quoting_style style = literal_quoting_style;
    // Null unless --time-style or --full-time was given, and the later of the two wins. It points
    // into argv or at a literal, so nothing frees it.
    const char *time_style_option = nullptr;
    // Set by each option that picks an order, -U and -f included; it keeps -c and -u from imposing
    // their own sort.
    bool sort_type_specified = false;
    // Only recorded when -k is read, because its effect depends on whether another option gives a
    // block size, perhaps later on the line.
    bool kibibytes_specified = false;
    // A quoting style, or -q or --show-control-chars, on the command line:
    // --zero and --hyperlink leave them in force.
    bool quoting_style_specified = false;
    bool qmark_specified = false;
    int option_index = -1;  // of the long option just read, or -1
};

namespace {

// An array rather than a pointer, so that sizeof minus 1 gives the length of the prefix, 6.
constexpr char posix_prefix[] = "posix-";

// The value of the keyword ARG for the option CONTEXT; a bad word ends the
// run with status 1.
template <typename T, std::size_t N>
T xargmatch(const char *context, const char *arg, const char *const (&args)[N],
            const T (&vals)[N - 1]) {
    // A bad or ambiguous word does not come back from this call, since argmatch_die ends the
    // process; i is therefore a valid index into vals. The two array parameters tie the sizes
    // together: color_args has 10 elements with its null pointer, so only a table of 9 values
    // compiles.
    int i = __xargmatch_internal(context, arg, args, vals, sizeof vals[0], argmatch_die);
    return vals[i];
}

// Put into argmatch_die by decode_switches before the first keyword is matched. It must not
// return, because xargmatch uses the index it gets without checking it.
void die_with_usage_hint() {
    usage(VEK_MINOR_PROBLEM);
}

bool stdout_is_tty() {
    // The static asks the system once, at the first call; the default format, the '?' replacement
    // and each "auto" keyword then share one answer.
    static const int tty = isatty(STDOUT_FILENO);
    return tty;
}

// The listing program's format: columns on a terminal, else one per line.
Format terminal_default_format() {
    // The -f option also comes here, to replace a long format chosen earlier on the line.
    return stdout_is_tty() ? Format::many_per_line : Format::one_per_line;
}

// Diagnostics quote names and arguments in the listing's quoting style, from
// the moment it is chosen: the quoting library's default options follow it.
void choose_quoting_style(Decoding &d, quoting_style style) {
    // Two places are kept on purpose: d.style is for the listed names, the library default for
    // diagnostics. derive_zero_terminated later changes the first alone, so they can differ at the
    // end.
    d.style = style;
    set_quoting_style(nullptr, style);
}

// A quoting style given on the command line.
void choose_quoting_option(Decoding &d, quoting_style style) {
    // The personality and QUOTING_STYLE call choose_quoting_style directly and leave the flag
    // false, which is how --zero can drop their choice but not one made by an option.
    choose_quoting_style(d, style);
    d.quoting_style_specified = true;
}

// Both -q and --show-control-chars end here, so an explicit "off" counts as a choice too. The
// personality assigns the field itself and leaves the flag false.
void set_qmark_funny_chars(Decoding &d, bool on) {
    d.s.qmark_funny_chars = on;
    d.qmark_specified = true;
}

// Whether WHEN, the argument of --color or --hyperlink (null for none, which
// means always), turns the feature on for this output.
bool when_on(const char *option, const char *when) {
    // With "--color=tty" the type is color_if_tty, so the result is true on a terminal and false
    // into a pipe; a bare "--color" passes null and is true in both cases. The option name serves
    // only the message about a bad word.
    const Color_type type =
        when ? xargmatch(option, when, color_args, color_types) : Color_type::color_always;
    return type == Color_type::color_always ||
           (type == Color_type::color_if_tty && stdout_is_tty());
}

// Sets the starting format, quoting and '?' replacement for the mode. Mode 1 adapts to whether
// output is a terminal and leaves the quoting style literal; modes 2 and 3 fix the format and
// escape names whatever the output is. It runs before the environment and the options, which may
// replace any of these.
void apply_personality(Decoding &d) {
    Settings &s = d.s;
    switch (vek_mode) {
        case 1:
            s.format = terminal_default_format();
            s.qmark_funny_chars = stdout_is_tty();
            break;
        case 2:
            s.format = Format::many_per_line;
            choose_quoting_style(d, escape_quoting_style);
            s.qmark_funny_chars = false;
            break;
        case 3:
            s.format = Format::long_format;
            choose_quoting_style(d, escape_quoting_style);
            s.qmark_funny_chars = false;
            break;
        default:
            // No other mode has defaults, so an unexpected value stops the program rather than
            // letting it run with a half-chosen format.
            abort();
    }
}

// A size_t from TEXT, read in base 0 without suffixes; false if invalid.
bool parse_count(const char *text, std::size_t *result) {
    // The result is written only on success, so a caller's earlier value survives a bad text. Base
    // 0 reads "0x50" as 80 and "010" as 8. Zero passes; callers that cannot use it test for it
    // themselves.
    unsigned long value;
    // The comparison with SIZE_MAX matters only where unsigned long is wider than size_t;
    // elsewhere it cannot be true.
    if (xstrtoul(text, nullptr, 0, &value, nullptr) != LONGINT_OK || value > SIZE_MAX) return false;
    *result = value;
    return true;
}

// Plain decimal digits from 1 to MAX: no sign, space, base prefix or
// trailing text; false otherwise, without reading past the first digit
// that takes the value over MAX.
bool parse_positive_decimal(const char *text, std::size_t max, std::size_t *result) {
    // Holds the value of the digits read so far and stays at or below MAX after each step, which
    // the test before the update guarantees.
    std::size_t value = 0;
    for (const char *p = text; *p; p++) {
        if (*p < '0' || '9' < *p) return false;
        const auto digit = static_cast<std::size_t>(*p - '0');
        // Checks value * 10 + digit against MAX without computing it, so nothing can overflow.
        // With MAX 64 and value 6, digit 4 gives (64 - 4) / 10 = 6 and passes, while digit 5 gives
        // 59 / 10 = 5 and fails. Testing the digit against MAX first keeps the subtraction from
        // wrapping when MAX is a single digit.
        if (digit > max || value > (max - digit) / 10) return false;
        value = value * 10 + digit;
    }
    // Catches an empty text as well as "0" and "000", since all of them leave value at 0. Leading
    // zeros before another digit are accepted: "007" is 7.
    if (value == 0) return false;
    *result = value;
    return true;
}

// --tree's DEPTH, not 0.
bool parse_depth(const char *text, std::size_t *result) {
    // Zero is refused because the settings use a tree_depth of 0 for "no limit"; "--tree=0" is
    // therefore an error and not an unlimited tree.
    return parse_positive_decimal(text, SIZE_MAX, result);
}

using tuning::max_threads;
using tuning::threads_worth_starting;

// VEK_THREADS, 1 to max_threads.
bool parse_threads(const char *text, unsigned *result) {
    // Parsed into a local first, so that *result, which already holds the default thread count, is
    // untouched when the text is bad.
    std::size_t value;
    if (!parse_positive_decimal(text, max_threads, &value)) return false;
    *result = static_cast<unsigned>(value);
    return true;
}

// The smaller of the usable processors and threads_worth_starting. This cap binds the default
// alone; a count from VEK_THREADS is limited by max_threads instead.
unsigned default_threads() {
    const unsigned n = usable_processors();
    return n < threads_worth_starting ? n : threads_worth_starting;
}

// Reads the variables that act as defaults for options. A bad value is only reported (status 0
// makes error() return) and the setting keeps what it had. QUOTING_STYLE is read first, so the
// warnings about the other variables already quote in the chosen style.
void read_environment(Decoding &d) {
    Settings &s = d.s;
    if (const char *q_style = getenv("QUOTING_STYLE")) {
        // argmatch returns a negative number for an unknown or ambiguous word instead of ending
        // the run, which is why it is used here and not xargmatch.
        int i =
            argmatch(q_style, quoting_style_args, quoting_style_vals, sizeof quoting_style_vals[0]);
        if (0 <= i)
            choose_quoting_style(d, quoting_style_vals[i]);
        else
            error(0, 0,
                  translate("ignoring invalid value of environment variable QUOTING_STYLE: %s"),
                  quotearg(q_style));
    }

    // An empty COLUMNS counts as unset and draws no warning. Zero is refused, because the line
    // length is used as a divisor.
    if (const char *p = getenv("COLUMNS"); p && *p) {
        std::size_t width;
        if (parse_count(p, &width) && width > 0)
            s.line_length = width;
        else
            error(0, 0, translate("ignoring invalid width in environment variable COLUMNS: %s"),
                  quotearg(p));
    }

    struct winsize ws;
    // The terminal's own width beats COLUMNS: COLUMNS=100 on a terminal of 80 columns gives 80.
    // When output is no terminal the ioctl fails and the earlier value stands. The -w option is
    // decoded later and beats both.
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != -1 && ws.ws_col > 0) s.line_length = ws.ws_col;

    // The default goes in first, so an unset, empty or invalid VEK_THREADS leaves a usable count.
    s.threads = default_threads();
    bool threads_given = false;
    if (const char *p = getenv("VEK_THREADS"); p && *p) {
        if (parse_threads(p, &s.threads))
            threads_given = true;
        else
            error(0, 0, translate("ignoring invalid value of environment variable VEK_THREADS: %s"),
                  quotearg(p));
    }
    // An explicit VEK_THREADS limits the queries as well: VEK_THREADS=2 allows 2 in flight.
    // Without it the number may exceed the threads, as the larger of the thread count and
    // most_queries_in_flight is taken.
    s.queries_in_flight =
        threads_given ? s.threads : std::max(s.threads, tuning::most_queries_in_flight);

    // Unlike the width, a tab size of 0 is accepted; it is the value --color uses to keep tabs out
    // of the output.
    if (const char *p = getenv("TABSIZE")) {
        std::size_t tabsize;
        if (parse_count(p, &tabsize))
            s.tabsize = tabsize;
        else
            error(0, 0, translate("ignoring invalid tab size in environment variable TABSIZE: %s"),
                  quotearg(p));
    }
}

// Fills the pair of time formats: element 0 for older files, element 1 for recent ones. The style
// comes from the option, else TIME_STYLE, else "locale". Called for the long format only, after
// all options are read; an invalid style ends the run even when it came from the environment.
void set_time_style(Settings &s, const char *time_style_option) {
    const char *style = time_style_option;
    if (!style) style = getenv("TIME_STYLE");
    if (!style) style = "locale";

    // Strips the prefix and goes on with the rest, as often as it is repeated. Where LC_TIME is
    // the C or POSIX locale, the style is dropped and the default formats stay: "posix-long-iso"
    // acts as "long-iso" in other locales and changes nothing there.
    while (strncmp(style, posix_prefix, sizeof posix_prefix - 1) == 0) {
        if (!hard_locale(LC_TIME)) return;
        style += sizeof posix_prefix - 1;
    }

    if (*style == '+') {
        // A private copy, because the newline in it may be overwritten below while STYLE points
        // into argv or the environment. It is never freed: the settings keep pointers into it.
        char *format = xstrdup(style + 1);
        char *newline = strchr(format, '\n');
        if (!newline) {
            // Without a newline, one format serves old and recent files alike.
            s.long_time_format[0] = s.long_time_format[1] = format;
        } else {
            // At most two formats are allowed, so a second newline is fatal.
            if (strchr(newline + 1, '\n'))
                error(VEK_FAILURE, 0, translate("invalid time style format %s"), quote(style + 1));
            *newline = '\0';
            // The newline has become a NUL, so one copy now holds two strings: "+%F", newline,
            // "%H:%M" gives "%F" for older files and "%H:%M" for recent ones.
            s.long_time_format[0] = format;
            s.long_time_format[1] = newline + 1;
        }
    } else {
        int res = argmatch(style, time_style_args, time_style_types, sizeof time_style_types[0]);
        // The list of words is printed by hand because this option accepts more than its table:
        // the optional prefix and +FORMAT. usage() ends the run here, so res is a valid index
        // afterwards.
        if (res < 0) {
            argmatch_invalid(translate("time style"), style, res);
            fputs(translate("Valid arguments are:\n"), stderr);
            for (const char *const *p = time_style_args; *p; p++)
                fprintf(stderr, "  - [posix-]%s\n", *p);
            fputs(translate("  - +FORMAT (e.g., +%H:%M) for a 'tymo'-style format\n"), stderr);
            usage(VEK_FAILURE);
        }
        switch (time_style_types[res]) {
            case Time_style::full_iso_time_style:
                s.long_time_format[0] = s.long_time_format[1] = "%Y-%m-%d %H:%M:%S.%N %z";
                break;
            case Time_style::long_iso_time_style:
                s.long_time_format[0] = s.long_time_format[1] = "%Y-%m-%d %H:%M";
                break;
            case Time_style::iso_time_style:
                // The trailing space keeps the column even: "2026-03-02 " and "03-02 09:15" both
                // take 11 characters.
                s.long_time_format[0] = "%Y-%m-%d ";
                s.long_time_format[1] = "%m-%d %H:%M";
                break;
            case Time_style::locale_time_style:
                // The default formats double as message keys; each is replaced in place by its
                // translation from the LC_TIME catalogue. dcgettext returns the key itself when
                // there is none, so the pointer stays valid either way.
                if (hard_locale(LC_TIME))
                    for (const char *&fmt : s.long_time_format)
                        fmt = dcgettext(nullptr, fmt, LC_TIME);
                break;
            case Time_style::relative_time_style:
                // Returns past the month check, leaving both formats at their defaults.
                s.relative_times = true;
                return;
        }
    }

    // Month names are prepared only when one of the formats contains %b. A failure is reported and
    // the run goes on.
    if ((strstr(s.long_time_format[0], "%b") || strstr(s.long_time_format[1], "%b")) &&
        !abmon_init())
        error(0, 0, "%s", translate("error initializing month strings"));
}

using enum Format;
using enum Sort_type;
using enum Time_type;
using enum Indicator_style;
using enum Ignore_mode;
using enum Dereference_symlink;

// Each row that picks an order goes through here, so that the choice and the flag guarding it
// cannot get out of step.
void set_sort(Decoding &d, Sort_type type) {
    d.s.sort_type = type;
    d.sort_type_specified = true;
}

void set_human_sizes(Settings &s, int opts) {
    // Both the block counts and the size column get the same treatment. The block size of 1 is not
    // just a unit: being nonzero, it makes derive_block_sizes return at once, so neither the
    // environment nor -k changes -h or --si.
    s.human_output_opts = s.file_human_output_opts = opts;
    s.output_block_size = s.file_output_block_size = 1;
}

// The options, one row each, in the order of the help text:
//   long name, short letter, argument, keywords, action, help lines.
// A row's help lines are part of a translatable message that may span
// several rows (help_end ends one): the catalogues translate whole messages.
// clang-format off
constexpr Option rows[] = {
    {"all", 'a', Argument::none, {},
     [](Decoding &d, const char *) { d.s.ignore_mode = IGNORE_MINIMAL; },
     help("  -a, --all                  do not ignore entries starting with .\n")},
    {"almost-all", 'A', Argument::none, {},
     [](Decoding &d, const char *) {
         // Changes only the default mode, so -A never weakens -a: "-a -A" and "-A -a" both end
         // with IGNORE_MINIMAL.
         if (d.s.ignore_mode == IGNORE_DEFAULT) d.s.ignore_mode = IGNORE_DOT_AND_DOTDOT;
     },
     help("  -A, --almost-all           do not list implied . and ..\n")},
    {"author", 0, Argument::none, {},
     [](Decoding &d, const char *) { d.s.print_author = true; },
     help("      --author               with -l, print the author of each file\n")},
    {"escape", 'b', Argument::none, {},
     [](Decoding &d, const char *) { choose_quoting_option(d, escape_quoting_style); },
     help_end("  -b, --escape               print C-style escapes for nongraphic characters\n")},
    {"block-size", 0, Argument::size, {},
     [](Decoding &d, const char *arg) {
         Settings &s = d.s;
         // Writes straight into the record, which is harmless on error because xstrtol_fatal ends
         // the run. The option index lets the message name the option.
         strtol_error e = human_options(arg, &s.human_output_opts, &s.output_block_size);
         if (e != LONGINT_OK) xstrtol_fatal(e, d.option_index, 0, long_options, arg);
         // The size column follows the same scale, which -k does not do; compare
         // derive_block_sizes.
         s.file_human_output_opts = s.human_output_opts;
         s.file_output_block_size = s.output_block_size;
     },
     help("      --block-size=SIZE      scale sizes by SIZE before printing them.  E.g.,\n"
          "                               '--block-size=M' prints sizes in units of\n"
          "                               1,048,576 bytes.  See SIZE format below.\n")},
    {"ignore-backups", 'B', Argument::none, {},
     [](Decoding &d, const char *) {
         // By shell matching rules a leading * does not cover a leading dot, so a name like
         // ".notes~" needs the second pattern.
         d.s.ignore_patterns.push_back("*~");
         d.s.ignore_patterns.push_back(".*~");
     },
     help("  -B, --ignore-backups       do not list implied entries ending with ~\n")},
    {nullptr, 'c', Argument::none, {},
     [](Decoding &d, const char *) { d.s.time_type = time_ctime; },
     help_end("  -c                         with -lt: sort by, and show, ctime (time of last\n"
              "                               modification of file status information)\n"
              "                               with -l: show ctime and sort by name\n"
              "                               otherwise: sort by ctime, newest first\n")},
    {nullptr, 'C', Argument::none, {},
     [](Decoding &d, const char *) { d.s.format = many_per_line; },
     help("  -C                         list entries by columns\n")},
    {"color", 0, Argument::optional_keyword, {color_args, color_descriptions},
     [](Decoding &d, const char *arg) {
         d.s.print_with_color = when_on("--color", arg);
         // Coloured output never aligns with tabs.
         if (d.s.print_with_color) d.s.tabsize = 0;
     },
     help("      --color[=WHEN]         colorize the output.  WHEN defaults to 'always'\n"
          "                               or can be 'never' or 'auto'.  More info below\n")},
    {"directory", 'd', Argument::none, {},
     [](Decoding &d, const char *) { d.s.immediate_dirs = true; },
     help("  -d, --directory            list directory entries instead of contents,\n"
          "                               and do not dereference symbolic links\n")},
    {"nimbe", 'D', Argument::none, {},
     [](Decoding &d, const char *) { d.s.nimbe = true; },
     help_end("  -D, --nimbe                generate output designed for Vells' nimbe mode\n")},
    {nullptr, 'f', Argument::none, {},
     [](Decoding &d, const char *) {
         // Acts on what was read before it, so order counts: "-l -f" leaves the long format, while
         // "-f -l" ends up in it. Only long_format is replaced; a format such as -m stays.
         d.s.ignore_mode = IGNORE_MINIMAL;
         set_sort(d, sort_none);
         if (d.s.format == long_format) d.s.format = terminal_default_format();
         d.s.print_block_size = false;
         d.s.print_with_color = false;
     },
     help("  -f                         do not sort, enable -aU, disable -ls --color\n")},
    {"classify", 'F', Argument::none, {},
     [](Decoding &d, const char *) { d.s.indicator_style = classify; },
     help("  -F, --classify             append indicator (one of */=>@|) to entries\n")},
    {"file-type", 0, Argument::none, {},
     [](Decoding &d, const char *) { d.s.indicator_style = file_type; },
     help("      --file-type            likewise, except do not append '*'\n")},
    {"format", 0, Argument::keyword, {format_args, format_descriptions},
     [](Decoding &d, const char *arg) {
         d.s.format = xargmatch("--format", arg, format_args, format_types);
     },
     help("      --format=WORD          across -x, commas -m, horizontal -x, long -l,\n"
          "                               single-column -1, verbose -l, vertical -C\n")},
    {"full-time", 0, Argument::none, {},
     [](Decoding &d, const char *) {
         // Stored as if --time-style=full-iso had been given, so a later --time-style still
         // replaces it.
         d.s.format = long_format;
         d.time_style_option = "full-iso";
     },
     help_end("      --full-time            like -l --time-style=full-iso\n")},
    {nullptr, 'g', Argument::none, {},
     [](Decoding &d, const char *) {
         // No row turns the owner back on, so -g holds wherever it stands; "-g -o" hides both
         // owner and group.
         d.s.format = long_format;
         d.s.print_owner = false;
     },
     help_end("  -g                         like -l, but do not list owner\n")},
    {"git", 0, Argument::none, {},
     [](Decoding &d, const char *) { d.s.git = true; },
     help("      --git                  with a long listing, show each entry's git status\n"
          "                               (index, then work tree; a directory sums up\n"
          "                               what is below it)\n")},
    {"git-ignore", 0, Argument::none, {},
     [](Decoding &d, const char *) { d.s.git_ignore = true; },
     help_end("      --git-ignore           do not list entries that git ignores\n")},
    {"group-directories-first", 0, Argument::none, {},
     [](Decoding &d, const char *) { d.s.directories_first = true; },
     help_end("      --group-directories-first\n"
              "                             group directories before files.\n"
              "                               augment with a --sort option, but any\n"
              "                               use of --sort=none (-U) disables grouping\n")},
    {"header", 0, Argument::none, {},
     [](Decoding &d, const char *) { d.s.print_header = true; },
     help_end("      --header               with -l, print a line naming the columns\n")},
    {"no-group", 'G', Argument::none, {},
     [](Decoding &d, const char *) { d.s.print_group = false; },
     help("  -G, --no-group             in a long listing, don't print group names\n")},
    {"human-readable", 'h', Argument::none, {},
     [](Decoding &d, const char *) {
         // The human_base_1024 flag is the only difference from --si: with it the units are powers
         // of 1024, without it powers of 1000.
         set_human_sizes(d.s, human_autoscale | human_SI | human_base_1024);
     },
     help("  -h, --human-readable       with -l, print sizes in human readable format\n"
          "                               (e.g., 1K 234M 2G)\n")},
    {"si", 0, Argument::none, {},
     [](Decoding &d, const char *) { set_human_sizes(d.s, human_autoscale | human_SI); },
     help_end("      --si                   likewise, but use powers of 1000 not 1024\n")},
    {"dereference-command-line", 'H', Argument::none, {},
     [](Decoding &d, const char *) { d.s.dereference = DEREF_COMMAND_LINE_ARGUMENTS; },
     help("  -H, --dereference-command-line\n"
          "                             follow symbolic links listed on the command line\n")},
    {"dereference-command-line-symlink-to-dir", 0, Argument::none, {},
     [](Decoding &d, const char *) { d.s.dereference = DEREF_COMMAND_LINE_SYMLINK_TO_DIR; },
     help("      --dereference-command-line-symlink-to-dir\n"
          "                             follow each command line symbolic link\n"
          "                             that points to a directory\n")},
    {"hide", 0, Argument::pattern, {},
     [](Decoding &d, const char *arg) { d.s.hide_patterns.push_back(arg); },
     help_end("      --hide=PATTERN         do not list implied entries matching shell PATTERN\n"
              "                               (overridden by -a or -A)\n")},
    {"hyperlink", 0, Argument::optional_keyword, {color_args, hyperlink_descriptions},
     [](Decoding &d, const char *arg) { d.s.print_hyperlink = when_on("--hyperlink", arg); },
     help_end("      --hyperlink[=WHEN]     hyperlink entry names to their files.  WHEN\n"
              "                               defaults to 'always' or can be 'never' or\n"
              "                               'auto'\n")},
    {"icons", 0, Argument::optional_keyword, {color_args, icons_descriptions},
     [](Decoding &d, const char *arg) { d.s.print_icons = when_on("--icons", arg); },
     help_end("      --icons[=WHEN]         show an icon before each entry name.  WHEN\n"
              "                               defaults to 'always' or can be 'never' or\n"
              "                               'auto'; VEK_ICONS and VEK_ICON_THEME choose them\n")},
    {"indicator-style", 0, Argument::keyword, {indicator_style_args, indicator_style_descriptions},
     [](Decoding &d, const char *arg) {
         d.s.indicator_style =
             xargmatch("--indicator-style", arg, indicator_style_args, indicator_style_types);
     },
     help("      --indicator-style=WORD  append indicator with style WORD to entry names:\n"
          "                               none (default), slash (-p),\n"
          "                               file-type (--file-type), classify (-F)\n")},
    {"inode", 'i', Argument::none, {},
     [](Decoding &d, const char *) { d.s.print_inode = true; },
     help("  -i, --inode                print the index number of each file\n")},
    {"ignore", 'I', Argument::pattern, {},
     [](Decoding &d, const char *arg) { d.s.ignore_patterns.push_back(arg); },
     help_end("  -I, --ignore=PATTERN       do not list implied entries matching shell PATTERN\n")},
    {"json", 0, Argument::none, {},
     [](Decoding &d, const char *) { d.s.json = true; },
     help_end("      --json                 print one JSON object per entry, a line each,\n"
              "                               with every field of the long listing\n")},
    {"kibibytes", 'k', Argument::none, {},
     [](Decoding &d, const char *) { d.kibibytes_specified = true; },
     help_end("  -k, --kibibytes            use 1024-byte blocks\n")},
    {nullptr, 'l', Argument::none, {},
     [](Decoding &d, const char *) { d.s.format = long_format; },
     help("  -l                         use a long listing format\n")},
    {"dereference", 'L', Argument::none, {},
     [](Decoding &d, const char *) { d.s.dereference = DEREF_ALWAYS; },
     help("  -L, --dereference          when showing file information for a symbolic\n"
          "                               link, show information for the file the link\n"
          "                               references rather than for the link itself\n")},
    {nullptr, 'm', Argument::none, {},
     [](Decoding &d, const char *) { d.s.format = with_commas; },
     help_end("  -m                         fill width with a comma separated list of entries\n")},
    {"numeric-uid-gid", 'n', Argument::none, {},
     [](Decoding &d, const char *) {
         d.s.numeric_ids = true;
         d.s.format = long_format;
     },
     help("  -n, --numeric-uid-gid      like -l, but list numeric user and group IDs\n")},
    {"literal", 'N', Argument::none, {},
     [](Decoding &d, const char *) { choose_quoting_option(d, literal_quoting_style); },
     help("  -N, --literal              print raw entry names (don't treat e.g. control\n"
          "                               characters specially)\n")},
    {nullptr, 'o', Argument::none, {},
     [](Decoding &d, const char *) {
         d.s.format = long_format;
         d.s.print_group = false;
     },
     help("  -o                         like -l, but do not list group information\n")},
    {nullptr, 'p', Argument::none, {},
     [](Decoding &d, const char *) { d.s.indicator_style = slash; },
     help_end("  -p, --indicator-style=slash\n"
              "                             append / indicator to directories\n")},
    {"octal-permissions", 0, Argument::none, {},
     [](Decoding &d, const char *) { d.s.print_octal_mode = true; },
     help_end("      --octal-permissions    with -l, print the mode in octal before the\n"
              "                               permissions\n")},
    {"hide-control-chars", 'q', Argument::none, {},
     [](Decoding &d, const char *) { set_qmark_funny_chars(d, true); },
     help("  -q, --hide-control-chars   print ? instead of non graphic characters\n")},
    {"show-control-chars", 0, Argument::none, {},
     [](Decoding &d, const char *) { set_qmark_funny_chars(d, false); },
     help("      --show-control-chars   show non graphic characters as-is (default\n"
          "                             unless program is 'vek' and output is a terminal)\n")},
    {"quote-name", 'Q', Argument::none, {},
     [](Decoding &d, const char *) { choose_quoting_option(d, c_quoting_style); },
     help("  -Q, --quote-name           enclose entry names in double quotes\n")},
    {"quoting-style", 0, Argument::keyword, {quoting_style_args, quoting_style_descriptions},
     [](Decoding &d, const char *arg) {
         choose_quoting_option(
             d, xargmatch("--quoting-style", arg, quoting_style_args, quoting_style_vals));
     },
     help_end("      --quoting-style=WORD   use quoting style WORD for entry names:\n"
              "                               literal, locale, shell, shell-always, c, escape\n")},
    {"reverse", 'r', Argument::none, {},
     [](Decoding &d, const char *) { d.s.sort_reverse = true; },
     help("  -r, --reverse              reverse order while sorting\n")},
    {"recursive", 'R', Argument::none, {},
     [](Decoding &d, const char *) { d.s.recursive = true; },
     help("  -R, --recursive            list subdirectories recursively\n")},
    {"size", 's', Argument::none, {},
     [](Decoding &d, const char *) { d.s.print_block_size = true; },
     help_end("  -s, --size                 print the allocated size of each file, in blocks\n")},
    {nullptr, 'S', Argument::none, {},
     [](Decoding &d, const char *) { set_sort(d, sort_size); },
     help("  -S                         sort by file size\n")},
    {"sort", 0, Argument::keyword, {sort_args, sort_descriptions},
     [](Decoding &d, const char *arg) {
         set_sort(d, xargmatch("--sort", arg, sort_args, sort_types));
     },
     help("      --sort=WORD            sort by WORD instead of name: none -U,\n"
          "                             extension -X, size -S, time -t, version -v\n")},
    {"time", 0, Argument::keyword, {time_args, time_descriptions},
     [](Decoding &d, const char *arg) {
         d.s.time_type = xargmatch("--time", arg, time_args, time_types);
     },
     help_end("      --time=WORD            with -l, show time as WORD instead of modification\n"
              "                             time: atime -u, access -u, use -u, ctime -c,\n"
              "                             or status -c; use specified time as sort key\n"
              "                             if --sort=time\n")},
    {"time-style", 0, Argument::time_style, {time_style_args, time_style_descriptions},
     [](Decoding &d, const char *arg) { d.time_style_option = arg; },
     help_end("      --time-style=STYLE     with -l, show times using style STYLE:\n"
              "                             full-iso, long-iso, iso, locale, relative\n"
              "                             (such as '5 minutes ago'), +FORMAT.\n"
              "                             FORMAT is interpreted like 'tymo'; if FORMAT is\n"
              "                             FORMAT1<newline>FORMAT2, FORMAT1 applies to\n"
              "                             non-recent files and FORMAT2 to recent files;\n"
              "                             if STYLE is prefixed with 'posix-', STYLE\n"
              "                             takes effect only outside the POSIX locale\n")},
    {nullptr, 't', Argument::none, {},
     [](Decoding &d, const char *) { set_sort(d, sort_time); },
     help("  -t                         sort by modification time, newest first\n")},
    {"tabsize", 'T', Argument::count, {},
     [](Decoding &d, const char *arg) {
         // Accepts 0, which stands for no tabs. A bad value ends the run here, where the same text
         // in TABSIZE only draws a warning.
         if (!parse_count(arg, &d.s.tabsize))
             error(VEK_FAILURE, 0, translate("invalid tab size: %s"), quotearg(arg));
     },
     help_end("  -T, --tabsize=COLS         assume tab stops at each COLS instead of 8\n")},
    {"total-size", 0, Argument::none, {},
     [](Decoding &d, const char *) { d.s.total_size = true; },
     help_end("      --total-size           with -l or -s, give a directory the size and\n"
              "                               blocks of all it holds, counted as du counts\n")},
    {"tree", 0, Argument::optional_count, {},
     [](Decoding &d, const char *arg) {
         d.s.tree = true;
         // Cleared first so that the last --tree decides: "--tree=2 --tree" has no limit. The
         // argument is null when no "=DEPTH" was given.
         d.s.tree_depth = 0;
         if (arg && !parse_depth(arg, &d.s.tree_depth))
             error(VEK_FAILURE, 0, translate("invalid tree depth: %s"), quotearg(arg));
     },
     help_end("      --tree[=DEPTH]         list each directory as a tree of its entries,\n"
              "                               DEPTH levels deep (no limit by default)\n")},
    {nullptr, 'u', Argument::none, {},
     [](Decoding &d, const char *) { d.s.time_type = time_atime; },
     help("  -u                         with -lt: sort by, and show, access time\n"
          "                               with -l: show access time and sort by name\n"
          "                               otherwise: sort by access time\n")},
    {nullptr, 'U', Argument::none, {},
     [](Decoding &d, const char *) { set_sort(d, sort_none); },
     help("  -U                         do not sort; list entries in directory order\n")},
    {nullptr, 'v', Argument::none, {},
     [](Decoding &d, const char *) { set_sort(d, sort_version); },
     help_end("  -v                         natural sort of (version) numbers within text\n")},
    {"width", 'w', Argument::count, {},
     [](Decoding &d, const char *arg) {
         // parse_count lets 0 through and has already stored it, so the second test is what keeps
         // a zero line length, later a divisor, from reaching the listing.
         if (!parse_count(arg, &d.s.line_length) || d.s.line_length == 0)
             error(VEK_FAILURE, 0, translate("invalid line width: %s"), quotearg(arg));
     },
     help("  -w, --width=COLS           assume screen width instead of current value\n")},
    {nullptr, 'x', Argument::none, {},
     [](Decoding &d, const char *) { d.s.format = horizontal; },
     help("  -x                         list entries by lines instead of by columns\n")},
    {nullptr, 'X', Argument::none, {},
     [](Decoding &d, const char *) { set_sort(d, sort_extension); },
     help("  -X                         sort alphabetically by entry extension\n")},
    {"context", 'Z', Argument::none, {},
     [](Decoding &d, const char *) { d.s.print_scontext = true; },
     help_end("  -Z, --context              print any SELinux security context of each file\n")},
    {"zero", 0, Argument::none, {},
     [](Decoding &d, const char *) { d.s.zero_terminated = true; },
     help_end("      --zero                 end every output line with a NUL byte instead\n"
              "                               of a newline\n")},
    // Never cancels a long format.
    {nullptr, '1', Argument::none, {},
     [](Decoding &d, const char *) {
         // "-l -1" stays long, whereas "-C -1" becomes one name per line.
         d.s.format = d.s.format == long_format ? long_format : one_per_line;
     },
     help_end("  -1                         list one file per line\n")},
    {"xattrs", '@', Argument::none, {},
     [](Decoding &d, const char *) { d.s.print_xattrs = true; },
     help_end("  -@, --xattrs               with -l, mark files that have extended\n"
              "                               attributes with '@' and list them\n")},
    {"help", 0, Argument::none, {},
     [](Decoding &, const char *) { usage(EXIT_SUCCESS); },
     help_end("      --help     display this help and exit\n")},
    {"version", 0, Argument::none, {},
     [](Decoding &, const char *) {
         // Leaving through exit() runs the handler that main registered for closing standard
         // output.
         print_version();
         exit(EXIT_SUCCESS);
     },
     help_end("      --version  output version information and exit\n")},
};
// clang-format on

constexpr auto getopt_table = fixed_getopt_tables(rows, long_option_order);

}  // namespace

// The extern declarations in option_table.h give these const objects external linkage; the tables
// they point at stay private to the unnamed namespace above.
const std::span<const Option> option_rows = rows;
const char *const short_options = getopt_table.short_options;
const struct option *const long_options = getopt_table.long_options;

namespace {

// The block sizes of the "total" line and -s, and of the size column: the
// options' choice, else the environment's, with -k overriding the former.
void derive_block_sizes(Decoding &d) {
    // Settles two pairs of settings: one for the total and -s, one, with "file" in its name, for
    // the size column.
    Settings &s = d.s;
    // Nonzero means --block-size, -h or --si has already set both pairs, and the environment and
    // -k then have no say.
    if (s.output_block_size) return;
    const char *p = getenv("VEK_BLOCK_SIZE");
    // With a null P, human_options consults the general variables such as BLOCK_SIZE itself and
    // otherwise falls back to its default.
    human_options(p, &s.human_output_opts, &s.output_block_size);
    // The size column changes only when one of these two variables is set; otherwise a default
    // meant for block counts would also rescale file sizes.
    if (p || getenv("BLOCK_SIZE")) {
        s.file_human_output_opts = s.human_output_opts;
        s.file_output_block_size = s.output_block_size;
    }
    // Applies to the block counts alone: with VEK_BLOCK_SIZE=1M and -k, they use units of 1024
    // while the size column keeps 1048576.
    if (d.kibibytes_specified) {
        s.human_output_opts = 0;
        s.output_block_size = 1024;
    }
}

// File names also escape the characters the indicators use, and spaces in
// the escape style; headings also escape ':'.
void derive_quoting_options(Decoding &d) {
    // Must run after derive_zero_terminated, which may still change d.style. The style is taken
    // from there and not from the library default, which serves diagnostics.
    Settings &s = d.s;
    s.filename_quoting_options = {};
    set_quoting_style(&s.filename_quoting_options, d.style);
    if (d.style == escape_quoting_style) set_char_quoting(&s.filename_quoting_options, ' ', 1);
    // The characters the indicators use are escaped in names, all of them
    // with --file-type; -F leaves '*' alone.
    static constexpr char file_type_indicators[] = "*=>@|";
    static constexpr char classify_indicators[] = "=>@|";
    // With -p or no indicators the string is empty and the loop below adds nothing.
    const char *indicators = s.indicator_style == classify    ? classify_indicators
                             : s.indicator_style == file_type ? file_type_indicators
                                                              : "";
    for (const char *p = indicators; *p; p++)
        set_char_quoting(&s.filename_quoting_options, *p, 1);

    s.dirname_quoting_options = {};
    set_quoting_style(&s.dirname_quoting_options, d.style);
    // Names do not get this one: a colon in a heading's directory name is escaped so that it
    // differs from the colon that ends the heading.
    set_char_quoting(&s.dirname_quoting_options, ':', 1);
    // Names may be quoted in jobs, which look nothing up in the locale.
    resolve_quote_marks(&s.filename_quoting_options);
    resolve_quote_marks(&s.dirname_quoting_options);
}

// --zero lists one name a line outside the long format, and writes names
// as they are unless the command line chose otherwise.  Diagnostics keep
// their quoting: the quoting library's default stays as it was.
void derive_zero_terminated(Decoding &d) {
    // Runs after the options, so the place of --zero on the command line does not matter.
    Settings &s = d.s;
    if (s.format != long_format) s.format = one_per_line;
    // Drops a style that came from the personality or QUOTING_STYLE; with "-Q --zero" the flag is
    // set and the double quotes stay.
    if (!d.quoting_style_specified) d.style = literal_quoting_style;
    if (!d.qmark_specified) s.qmark_funny_chars = false;
}

// Names written as links show control characters as -q does, --zero or
// not: written raw, a name holding a link's own sequence would start a link
// inside vek's.  A quoting option, -q or --show-control-chars on the command
// line still decides.
void derive_hyperlink_names(Decoding &d) {
    // Has to be called after derive_zero_terminated, which clears the same field; with both
    // options given, the value set here is the one that lasts.
    if (!d.quoting_style_specified && !d.qmark_specified) d.s.qmark_funny_chars = true;
}

// A tree lists one entry a line, or long lines, and walks the directories
// as recursion does.
void derive_tree(Settings &s) {
    // Replaces column and comma formats, whichever side of --tree they were given on, since the
    // derivation runs once decoding is over.
    if (s.format != long_format) s.format = one_per_line;
    s.recursive = true;
}

// -c and -u sort by their time stamp unless an order was asked for or the
// long format shows the stamp.
void derive_implied_time_sort(Decoding &d) {
    Settings &s = d.s;
    // "-c" alone sorts by ctime; "-l -c" shows ctime but sorts by name; "-l -t -c" sorts by it
    // because -t asked for that. The format must be final here, so this comes after the tree and
    // --zero derivations.
    if ((s.time_type == time_ctime || s.time_type == time_atime) && !d.sort_type_specified &&
        s.format != long_format)
        s.sort_type = sort_time;
}

// Whether the long option "--WORD" (WORD up to any '=') takes the next
// argument as its own: every option it abbreviates requires one.
bool takes_next_argument(const char *word) {
    const std::size_t len = strcspn(word, "=");
    // "--width=80" carries its value within the word, so the following argument is not consumed.
    if (word[len] == '=') return false;
    bool any = false;
    for (const struct option *o = long_options; o->name; o++) {
        if (strncmp(o->name, word, len) != 0) continue;
        // An optional argument counts as none, because getopt_long takes one only after '='. So
        // "colo", short for color, gives false, while "wid", which matches width alone, gives
        // true.
        if (o->has_arg != required_argument) return false;
        any = true;
        if (o->name[len] == '\0') break;
    }
    // Still false when no option starts with the word; getopt_long reports that one itself.
    return any;
}

// Puts the options that kept abbreviations stand for in their place, in
// the arguments that getopt_long will read as options.
void expand_kept_abbreviations(int argc, char **argv) {
    // Without permutation, the first operand ends the options.
    const bool in_order = getenv("POSIXLY_CORRECT");
    // Walks argv the way getopt_long will, so that an operand or an option's value that merely
    // looks like an abbreviation is left as it is. Without the replacement, "--he" would be
    // ambiguous between help and header.
    for (int k = 1; k < argc; k++) {
        const char *a = argv[k];
        // A word without a leading dash, and a lone "-", are operands. Usually getopt_long moves
        // past them to later options, so the walk does too; under POSIXLY_CORRECT it stops there.
        if (a[0] != '-' || a[1] == '\0') {
            if (in_order) break;
            continue;
        }
        if (a[1] != '-') {
            // A cluster of short options: the last may take the next argument.
            for (const char *p = a + 1; *p; p++) {
                // In the short option string a colon after the letter marks an argument, so the
                // rest of the word, if any, is that argument and not more letters.
                const char *o = strchr(short_options, *p);
                if (o && o[1] == ':') {
                    // Skips one more word only when the letter is the last of its cluster: "-lw
                    // 80" skips the 80, "-w80" skips nothing. In "-I --he" the second word is a
                    // pattern and must not turn into --help.
                    k += p[1] == '\0';
                    break;
                }
            }
            continue;
        }
        if (a[2] == '\0') break;  // "--": operands follow
        // Only the exact word is replaced: "--g" becomes "--group-directories-first", while "--gi"
        // is left for getopt_long to judge.
        for (const Kept_abbreviation &kept : kept_abbreviations)
            if (strcmp(a + 2, kept.word) == 0) argv[k] = const_cast<char *>(kept.option);
        // Looks at the word after any replacement, and steps over a value so that the next turn
        // does not take it for an option.
        if (takes_next_argument(argv[k] + 2)) k++;
    }
}

// Fills the settings from the personality, the environment and the options;
// returns the index in ARGV of the first operand.  May end the process
// (help, version, usage errors).
int decode_switches(int argc, char **argv, Settings &s) {
    // Set before the options are read, because xargmatch relies on this handler to end the run.
    argmatch_die = die_with_usage_hint;
    Decoding d{s};

    // The record starts with the plain defaults; the personality and the
    // environment change some of them before the options do.
    apply_personality(d);
    // The environment comes second so that QUOTING_STYLE replaces the personality's style, and
    // before the loop so that options replace both.
    read_environment(d);

    // Has to happen before getopt_long first sees the arguments, as it changes the pointers in
    // argv.
    expand_kept_abbreviations(argc, argv);
    while (true) {
        // getopt_long stores an index for long options only; without the reset, a short option
        // would be seen with the index of the long one before it.
        d.option_index = -1;
        const int c = getopt_long(argc, argv, short_options, long_options, &d.option_index);
        if (c == -1) break;
        const Option *row = row_of_code(option_rows, c);
        // An unknown or ambiguous option, which getopt_long has already reported, has no row;
        // usage() ends the run, so row is not null below.
        if (!row) usage(VEK_FAILURE);
        // optarg is null when the option has no argument, which is how the --color and --tree
        // actions tell the bare form.
        row->action(d, optarg);
    }

    // The order of these steps matters: the tree and --zero fix the format that the implied sort
    // and the time style look at, and --zero fixes the style that the quoting options are built
    // from.
    if (s.tree) derive_tree(s);
    if (s.zero_terminated) derive_zero_terminated(d);
    if (s.print_hyperlink) derive_hyperlink_names(d);
    derive_block_sizes(d);
    // 80 columns give 26. A length of 1 or 2 would give 0, which the next line raises to 1.
    s.max_idx = s.line_length / 3;
    if (s.max_idx == 0) s.max_idx = 1;
    derive_quoting_options(d);
    // Kept only for plain long output; with any other format, or with --json, the option is
    // silently dropped.
    if (s.nimbe && (s.format != long_format || s.json)) s.nimbe = false;
    derive_implied_time_sort(d);
    // Other formats skip this, so an invalid TIME_STYLE does not end a run that never asked for a
    // long listing.
    if (s.format == long_format) set_time_style(s, d.time_style_option);
    // getopt_long has moved operands behind the options, so those from optind up to argc are what
    // is left to list.
    return optind;
}

// The dereference default, which depends on the format and the indicators.
void complete_settings(Settings &s) {
    // Applies only when neither -H, -L nor the long spelling chose a mode. So "vek link" lists the
    // directory a link leads to, while "vek -l link" shows the link itself. It needs the final
    // format, hence its place after decoding.
    if (s.dereference == DEREF_UNDEFINED)
        s.dereference = s.immediate_dirs || s.indicator_style == classify || s.format == long_format
                            ? DEREF_NEVER
                            : DEREF_COMMAND_LINE_SYMLINK_TO_DIR;
}

}  // namespace

int set_up_settings(int argc, char **argv) {
    // Built as a local record, so the global one changes in a single step once decoding, colours,
    // icons and the dereference default are done.
    Settings s;
    const int first_operand = decode_switches(argc, argv, s);
    start_color(s);
    start_icons(s);
    complete_settings(s);
    install_settings(std::move(s));
    // The local record was moved from on the line before, so the global settings are read here.
    if (settings.print_hyperlink) init_hyperlinks();
    return first_operand;
}

}  // namespace vek
