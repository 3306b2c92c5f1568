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

namespace {

constexpr char posix_prefix[] = "posix-";

// The value of the keyword ARG for the option CONTEXT; a bad word ends the
// run with status 1.
template <typename T, std::size_t N>
T xargmatch(const char *context, const char *arg, const char *const (&args)[N],
            const T (&vals)[N - 1]) {
    int i = __xargmatch_internal(context, arg, args, vals, sizeof vals[0], argmatch_die);
    return vals[i];
}

void die_with_usage_hint() {
    usage(VEK_MINOR_PROBLEM);
}

bool stdout_is_tty() {
    static const int tty = isatty(STDOUT_FILENO);
    return tty;
}

// The listing program's format: columns on a terminal, else one per line.
Format terminal_default_format() {
    return stdout_is_tty() ? Format::many_per_line : Format::one_per_line;
}

// What decoding keeps besides the settings themselves.
struct Decoding {
    Settings &s;
    quoting_style style = literal_quoting_style;
    const char *time_style_option = nullptr;
    bool sort_type_specified = false;
    bool kibibytes_specified = false;
    // A quoting style, or -q or --show-control-chars, on the command line:
    // --zero leaves them in force.
    bool quoting_style_specified = false;
    bool qmark_specified = false;
    int option_index = -1;  // of the long option just read, or -1
};

// Diagnostics quote names and arguments in the listing's quoting style, from
// the moment it is chosen: the quoting library's default options follow it.
void choose_quoting_style(Decoding &d, quoting_style style) {
    d.style = style;
    set_quoting_style(nullptr, style);
}

// A quoting style given on the command line.
void choose_quoting_option(Decoding &d, quoting_style style) {
    choose_quoting_style(d, style);
    d.quoting_style_specified = true;
}

void set_qmark_funny_chars(Decoding &d, bool on) {
    d.s.qmark_funny_chars = on;
    d.qmark_specified = true;
}

// Whether WHEN, the argument of --color or --hyperlink (null for none, which
// means always), turns the feature on for this output.
bool when_on(const char *option, const char *when) {
    const Color_type type =
        when ? xargmatch(option, when, color_args, color_types) : Color_type::color_always;
    return type == Color_type::color_always ||
           (type == Color_type::color_if_tty && stdout_is_tty());
}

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
            abort();
    }
}

// A size_t from TEXT, read in base 0 without suffixes; false if invalid.
bool parse_count(const char *text, std::size_t *result) {
    unsigned long value;
    if (xstrtoul(text, nullptr, 0, &value, nullptr) != LONGINT_OK || value > SIZE_MAX) return false;
    *result = value;
    return true;
}

using tuning::max_threads;
using tuning::threads_worth_starting;

// VEK_THREADS as plain decimal digits, 1 to max_threads: no sign, space,
// base prefix or trailing text; false otherwise.
bool parse_threads(const char *text, unsigned *result) {
    std::size_t value = 0;
    for (const char *p = text; *p; p++) {
        if (*p < '0' || '9' < *p) return false;
        value = value * 10 + static_cast<std::size_t>(*p - '0');
        if (value > max_threads) return false;
    }
    if (value == 0) return false;
    *result = static_cast<unsigned>(value);
    return true;
}

unsigned default_threads() {
    const unsigned n = usable_processors();
    return n < threads_worth_starting ? n : threads_worth_starting;
}

void read_environment(Decoding &d) {
    Settings &s = d.s;
    if (const char *q_style = getenv("QUOTING_STYLE")) {
        int i =
            argmatch(q_style, quoting_style_args, quoting_style_vals, sizeof quoting_style_vals[0]);
        if (0 <= i)
            choose_quoting_style(d, quoting_style_vals[i]);
        else
            error(0, 0,
                  translate("ignoring invalid value of environment variable QUOTING_STYLE: %s"),
                  quotearg(q_style));
    }

    if (const char *p = getenv("COLUMNS"); p && *p) {
        std::size_t width;
        if (parse_count(p, &width) && width > 0)
            s.line_length = width;
        else
            error(0, 0, translate("ignoring invalid width in environment variable COLUMNS: %s"),
                  quotearg(p));
    }

    struct winsize ws;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != -1 && ws.ws_col > 0) s.line_length = ws.ws_col;

    s.threads = default_threads();
    bool threads_given = false;
    if (const char *p = getenv("VEK_THREADS"); p && *p) {
        if (parse_threads(p, &s.threads))
            threads_given = true;
        else
            error(0, 0, translate("ignoring invalid value of environment variable VEK_THREADS: %s"),
                  quotearg(p));
    }
    s.queries_in_flight =
        threads_given ? s.threads : std::max(s.threads, tuning::most_queries_in_flight);

    if (const char *p = getenv("TABSIZE")) {
        std::size_t tabsize;
        if (parse_count(p, &tabsize))
            s.tabsize = tabsize;
        else
            error(0, 0, translate("ignoring invalid tab size in environment variable TABSIZE: %s"),
                  quotearg(p));
    }
}

void set_time_style(Settings &s, const char *time_style_option) {
    const char *style = time_style_option;
    if (!style) style = getenv("TIME_STYLE");
    if (!style) style = "locale";

    while (strncmp(style, posix_prefix, sizeof posix_prefix - 1) == 0) {
        if (!hard_locale(LC_TIME)) return;
        style += sizeof posix_prefix - 1;
    }

    if (*style == '+') {
        char *format = xstrdup(style + 1);
        char *newline = strchr(format, '\n');
        if (!newline) {
            s.long_time_format[0] = s.long_time_format[1] = format;
        } else {
            if (strchr(newline + 1, '\n'))
                error(VEK_FAILURE, 0, translate("invalid time style format %s"), quote(style + 1));
            *newline = '\0';
            s.long_time_format[0] = format;
            s.long_time_format[1] = newline + 1;
        }
    } else {
        int res = argmatch(style, time_style_args, time_style_types, sizeof time_style_types[0]);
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
                s.long_time_format[0] = "%Y-%m-%d ";
                s.long_time_format[1] = "%m-%d %H:%M";
                break;
            case Time_style::locale_time_style:
                if (hard_locale(LC_TIME))
                    for (const char *&fmt : s.long_time_format)
                        fmt = dcgettext(nullptr, fmt, LC_TIME);
                break;
            case Time_style::relative_time_style:
                s.relative_times = true;
                return;
        }
    }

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

void set_sort(Decoding &d, Sort_type type) {
    d.s.sort_type = type;
    d.sort_type_specified = true;
}

void set_human_sizes(Settings &s, int opts) {
    s.human_output_opts = s.file_human_output_opts = opts;
    s.output_block_size = s.file_output_block_size = 1;
}

// What each option does, by its code: one row an option, in the order of
// the short-option string, then the long-only options.
struct Option_action {
    int code;
    void (*apply)(Decoding &d);
};

const Option_action option_actions[] = {
    {'a', [](Decoding &d) { d.s.ignore_mode = IGNORE_MINIMAL; }},
    {'b', [](Decoding &d) { choose_quoting_option(d, escape_quoting_style); }},
    {'c', [](Decoding &d) { d.s.time_type = time_ctime; }},
    {'d', [](Decoding &d) { d.s.immediate_dirs = true; }},
    {'f',
     [](Decoding &d) {
         d.s.ignore_mode = IGNORE_MINIMAL;
         set_sort(d, sort_none);
         if (d.s.format == long_format) d.s.format = terminal_default_format();
         d.s.print_block_size = false;
         d.s.print_with_color = false;
     }},
    {'g',
     [](Decoding &d) {
         d.s.format = long_format;
         d.s.print_owner = false;
     }},
    {'h', [](Decoding &d) { set_human_sizes(d.s, human_autoscale | human_SI | human_base_1024); }},
    {'i', [](Decoding &d) { d.s.print_inode = true; }},
    {'k', [](Decoding &d) { d.kibibytes_specified = true; }},
    {'l', [](Decoding &d) { d.s.format = long_format; }},
    {'m', [](Decoding &d) { d.s.format = with_commas; }},
    {'n',
     [](Decoding &d) {
         d.s.numeric_ids = true;
         d.s.format = long_format;
     }},
    {'o',
     [](Decoding &d) {
         d.s.format = long_format;
         d.s.print_group = false;
     }},
    {'p', [](Decoding &d) { d.s.indicator_style = slash; }},
    {'q', [](Decoding &d) { set_qmark_funny_chars(d, true); }},
    {'r', [](Decoding &d) { d.s.sort_reverse = true; }},
    {'s', [](Decoding &d) { d.s.print_block_size = true; }},
    {'t', [](Decoding &d) { set_sort(d, sort_time); }},
    {'u', [](Decoding &d) { d.s.time_type = time_atime; }},
    {'v', [](Decoding &d) { set_sort(d, sort_version); }},
    {'w',
     [](Decoding &d) {
         if (!parse_count(optarg, &d.s.line_length) || d.s.line_length == 0)
             error(VEK_FAILURE, 0, translate("invalid line width: %s"), quotearg(optarg));
     }},
    {'x', [](Decoding &d) { d.s.format = horizontal; }},
    {'A',
     [](Decoding &d) {
         if (d.s.ignore_mode == IGNORE_DEFAULT) d.s.ignore_mode = IGNORE_DOT_AND_DOTDOT;
     }},
    {'B',
     [](Decoding &d) {
         d.s.ignore_patterns.push_back("*~");
         d.s.ignore_patterns.push_back(".*~");
     }},
    {'C', [](Decoding &d) { d.s.format = many_per_line; }},
    {'D', [](Decoding &d) { d.s.nimbe = true; }},
    {'F', [](Decoding &d) { d.s.indicator_style = classify; }},
    {'G', [](Decoding &d) { d.s.print_group = false; }},
    {'H', [](Decoding &d) { d.s.dereference = DEREF_COMMAND_LINE_ARGUMENTS; }},
    {'I', [](Decoding &d) { d.s.ignore_patterns.push_back(optarg); }},
    {'L', [](Decoding &d) { d.s.dereference = DEREF_ALWAYS; }},
    {'N', [](Decoding &d) { choose_quoting_option(d, literal_quoting_style); }},
    {'Q', [](Decoding &d) { choose_quoting_option(d, c_quoting_style); }},
    {'R', [](Decoding &d) { d.s.recursive = true; }},
    {'S', [](Decoding &d) { set_sort(d, sort_size); }},
    {'T',
     [](Decoding &d) {
         if (!parse_count(optarg, &d.s.tabsize))
             error(VEK_FAILURE, 0, translate("invalid tab size: %s"), quotearg(optarg));
     }},
    {'U', [](Decoding &d) { set_sort(d, sort_none); }},
    {'X', [](Decoding &d) { set_sort(d, sort_extension); }},
    {'Z', [](Decoding &d) { d.s.print_scontext = true; }},
    // Never cancels a long format.
    {'1', [](Decoding &d) { d.s.format = d.s.format == long_format ? long_format : one_per_line; }},
    {'@', [](Decoding &d) { d.s.print_xattrs = true; }},
    {AUTHOR_OPTION, [](Decoding &d) { d.s.print_author = true; }},
    {BLOCK_SIZE_OPTION,
     [](Decoding &d) {
         Settings &s = d.s;
         strtol_error e = human_options(optarg, &s.human_output_opts, &s.output_block_size);
         if (e != LONGINT_OK) xstrtol_fatal(e, d.option_index, 0, long_options, optarg);
         s.file_human_output_opts = s.human_output_opts;
         s.file_output_block_size = s.output_block_size;
     }},
    {COLOR_OPTION,
     [](Decoding &d) {
         d.s.print_with_color = when_on("--color", optarg);
         // Coloured output never aligns with tabs.
         if (d.s.print_with_color) d.s.tabsize = 0;
     }},
    {DEREFERENCE_COMMAND_LINE_SYMLINK_TO_DIR_OPTION,
     [](Decoding &d) { d.s.dereference = DEREF_COMMAND_LINE_SYMLINK_TO_DIR; }},
    {FILE_TYPE_INDICATOR_OPTION, [](Decoding &d) { d.s.indicator_style = file_type; }},
    {FORMAT_OPTION,
     [](Decoding &d) { d.s.format = xargmatch("--format", optarg, format_args, format_types); }},
    {FULL_TIME_OPTION,
     [](Decoding &d) {
         d.s.format = long_format;
         d.time_style_option = "full-iso";
     }},
    {GROUP_DIRECTORIES_FIRST_OPTION, [](Decoding &d) { d.s.directories_first = true; }},
    {HEADER_OPTION, [](Decoding &d) { d.s.print_header = true; }},
    {HIDE_OPTION, [](Decoding &d) { d.s.hide_patterns.push_back(optarg); }},
    {HYPERLINK_OPTION, [](Decoding &d) { d.s.print_hyperlink = when_on("--hyperlink", optarg); }},
    {INDICATOR_STYLE_OPTION,
     [](Decoding &d) {
         d.s.indicator_style =
             xargmatch("--indicator-style", optarg, indicator_style_args, indicator_style_types);
     }},
    {JSON_OPTION, [](Decoding &d) { d.s.json = true; }},
    {OCTAL_PERMISSIONS_OPTION, [](Decoding &d) { d.s.print_octal_mode = true; }},
    {QUOTING_STYLE_OPTION,
     [](Decoding &d) {
         choose_quoting_option(
             d, xargmatch("--quoting-style", optarg, quoting_style_args, quoting_style_vals));
     }},
    {SHOW_CONTROL_CHARS_OPTION, [](Decoding &d) { set_qmark_funny_chars(d, false); }},
    {SI_OPTION, [](Decoding &d) { set_human_sizes(d.s, human_autoscale | human_SI); }},
    {SORT_OPTION,
     [](Decoding &d) { set_sort(d, xargmatch("--sort", optarg, sort_args, sort_types)); }},
    {TIME_OPTION,
     [](Decoding &d) { d.s.time_type = xargmatch("--time", optarg, time_args, time_types); }},
    {TIME_STYLE_OPTION, [](Decoding &d) { d.time_style_option = optarg; }},
    {TOTAL_SIZE_OPTION, [](Decoding &d) { d.s.total_size = true; }},
    {ZERO_OPTION, [](Decoding &d) { d.s.zero_terminated = true; }},
    {GETOPT_HELP_CHAR, [](Decoding &) { usage(EXIT_SUCCESS); }},
    {GETOPT_VERSION_CHAR,
     [](Decoding &) {
         print_version();
         exit(EXIT_SUCCESS);
     }},
};

const Option_action *find_action(int code) {
    for (const Option_action &a : option_actions)
        if (a.code == code) return &a;
    return nullptr;
}

// The block sizes of the "total" line and -s, and of the size column: the
// options' choice, else the environment's, with -k overriding the former.
void derive_block_sizes(Decoding &d) {
    Settings &s = d.s;
    if (s.output_block_size) return;
    const char *p = getenv("VEK_BLOCK_SIZE");
    human_options(p, &s.human_output_opts, &s.output_block_size);
    if (p || getenv("BLOCK_SIZE")) {
        s.file_human_output_opts = s.human_output_opts;
        s.file_output_block_size = s.output_block_size;
    }
    if (d.kibibytes_specified) {
        s.human_output_opts = 0;
        s.output_block_size = 1024;
    }
}

// File names also escape the characters the indicators use, and spaces in
// the escape style; headings also escape ':'.
void derive_quoting_options(Decoding &d) {
    Settings &s = d.s;
    s.filename_quoting_options = {};
    set_quoting_style(&s.filename_quoting_options, d.style);
    if (d.style == escape_quoting_style) set_char_quoting(&s.filename_quoting_options, ' ', 1);
    // The characters the indicators use are escaped in names, all of them
    // with --file-type; -F leaves '*' alone.
    static constexpr char file_type_indicators[] = "*=>@|";
    static constexpr char classify_indicators[] = "=>@|";
    const char *indicators = s.indicator_style == classify    ? classify_indicators
                             : s.indicator_style == file_type ? file_type_indicators
                                                              : "";
    for (const char *p = indicators; *p; p++)
        set_char_quoting(&s.filename_quoting_options, *p, 1);

    s.dirname_quoting_options = {};
    set_quoting_style(&s.dirname_quoting_options, d.style);
    set_char_quoting(&s.dirname_quoting_options, ':', 1);
    // Names may be quoted in jobs, which look nothing up in the locale.
    resolve_quote_marks(&s.filename_quoting_options);
    resolve_quote_marks(&s.dirname_quoting_options);
}

// --zero lists one name a line outside the long format, and writes names
// as they are unless the command line chose otherwise.  Diagnostics keep
// their quoting: the quoting library's default stays as it was.
void derive_zero_terminated(Decoding &d) {
    Settings &s = d.s;
    if (s.format != long_format) s.format = one_per_line;
    if (!d.quoting_style_specified) d.style = literal_quoting_style;
    if (!d.qmark_specified) s.qmark_funny_chars = false;
}

// -c and -u sort by their time stamp unless an order was asked for or the
// long format shows the stamp.
void derive_implied_time_sort(Decoding &d) {
    Settings &s = d.s;
    if ((s.time_type == time_ctime || s.time_type == time_atime) && !d.sort_type_specified &&
        s.format != long_format)
        s.sort_type = sort_time;
}

// Fills the settings from the personality, the environment and the options;
// returns the index in ARGV of the first operand.  May end the process
// (help, version, usage errors).
int decode_switches(int argc, char **argv, Settings &s) {
    argmatch_die = die_with_usage_hint;
    Decoding d{s};

    // The record starts with the plain defaults; the personality and the
    // environment change some of them before the options do.
    apply_personality(d);
    read_environment(d);

    while (true) {
        d.option_index = -1;
        const int c = getopt_long(argc, argv, short_options, long_options, &d.option_index);
        if (c == -1) break;
        const Option_action *action = find_action(c);
        if (!action) usage(VEK_FAILURE);
        action->apply(d);
    }

    if (s.zero_terminated) derive_zero_terminated(d);
    derive_block_sizes(d);
    s.max_idx = s.line_length / 3;
    if (s.max_idx == 0) s.max_idx = 1;
    derive_quoting_options(d);
    if (s.nimbe && (s.format != long_format || s.json)) s.nimbe = false;
    derive_implied_time_sort(d);
    if (s.format == long_format) set_time_style(s, d.time_style_option);
    return optind;
}

// The settings that depend on the colour configuration: the link-colour
// check, the dereference default and what each file needs fetched.
void complete_settings(Settings &s) {
    if (s.print_with_color)
        s.check_symlink_color = is_colored(C_ORPHAN) ||
                                (is_colored(C_EXEC) && s.color_symlink_as_referent) ||
                                (is_colored(C_MISSING) && s.format == long_format);

    if (s.dereference == DEREF_UNDEFINED)
        s.dereference = s.immediate_dirs || s.indicator_style == classify || s.format == long_format
                            ? DEREF_NEVER
                            : DEREF_COMMAND_LINE_SYMLINK_TO_DIR;

    s.format_needs_stat = s.sort_type == sort_time || s.sort_type == sort_size ||
                          s.format == long_format || s.print_scontext || s.print_block_size;
    s.format_needs_type =
        !s.format_needs_stat &&
        (s.recursive || s.print_with_color || s.indicator_style != none || s.directories_first);
}

}  // namespace

int set_up_settings(int argc, char **argv) {
    Settings s;
    const int first_operand = decode_switches(argc, argv, s);
    start_color(s);
    complete_settings(s);
    install_settings(std::move(s));
    if (settings.print_hyperlink) init_hyperlinks();
    return first_operand;
}

}  // namespace vek
