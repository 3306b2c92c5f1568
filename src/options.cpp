#include "options.h"

#include <error.h>
#include <getopt.h>
#include <libintl.h>
#include <locale.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "argmatch.h"
#include "colour.h"
#include "directories.h"
#include "exit_status.h"
#include "hard_locale.h"
#include "human.h"
#include "long_format.h"
#include "option_table.h"
#include "quotearg.h"
#include "settings.h"
#include "translate.h"
#include "usage.h"
#include "vek_mode.h"
#include "xmalloc.h"
#include "xstrtol.h"

namespace vek {

namespace {

// Its sizeof counts the terminating null, so the comparisons below subtract 1 to get the 6
// characters of the prefix.
constexpr char posix_prefix[] = "posix-";

// The value of the keyword ARG for the option CONTEXT; a bad word ends the
// run with status 1.
template <typename T, std::size_t N>
T xargmatch(const char *context, const char *arg, const char *const (&args)[N],
            const T (&vals)[N - 1]) {
    // The result can index vals unchecked because a failed match leaves through argmatch_die,
    // which must not return. The bound N - 1 allows for the null pointer that ends args, so a
    // value table of another length does not compile.
    int i = __xargmatch_internal(context, arg, args, vals, sizeof vals[0], argmatch_die);
    return vals[i];
}

// Installed as argmatch_die by decode_switches. A bad keyword thus exits with VEK_MINOR_PROBLEM,
// whereas an unknown option exits with VEK_FAILURE.
void die_with_usage_hint() {
    usage(VEK_MINOR_PROBLEM);
}

bool stdout_is_tty() {
    // Being static, the answer is fetched once, so the default format, the '?' replacement and
    // --color=auto all act on the same one.
    static const int tty = isatty(STDOUT_FILENO);
    return tty;
}

// The listing program's format: columns on a terminal, else one per line.
Format terminal_default_format() {
    return stdout_is_tty() ? Format::many_per_line : Format::one_per_line;
}

void apply_personality(Settings &s) {
    switch (vek_mode) {
        case 1:
            s.format = terminal_default_format();
            s.qmark_funny_chars = stdout_is_tty();
            break;
        case 2:
            s.format = Format::many_per_line;
            set_quoting_style(nullptr, escape_quoting_style);
            s.qmark_funny_chars = false;
            break;
        case 3:
            s.format = Format::long_format;
            set_quoting_style(nullptr, escape_quoting_style);
            s.qmark_funny_chars = false;
            break;
        default:
            abort();
    }
}

// A size_t from TEXT, read in base 0 without suffixes; false if invalid.
bool parse_count(const char *text, std::size_t *result) {
    // Base 0 takes the base from the prefix: "80" and "0x50" both give 80, and "010" gives 8. On
    // failure the result is left untouched, so a caller's earlier value survives. Zero is
    // accepted; callers that cannot use it test for it themselves.
    unsigned long value;
    if (xstrtoul(text, nullptr, 0, &value, nullptr) != LONGINT_OK || value > SIZE_MAX) return false;
    *result = value;
    return true;
}

void read_environment(Settings &s) {
    if (const char *q_style = getenv("QUOTING_STYLE")) {
        int i =
            argmatch(q_style, quoting_style_args, quoting_style_vals, sizeof quoting_style_vals[0]);
        if (0 <= i)
            set_quoting_style(nullptr, quoting_style_vals[i]);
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
        }
    }

    if ((strstr(s.long_time_format[0], "%b") || strstr(s.long_time_format[1], "%b")) &&
        !abmon_init())
        error(0, 0, translate("error initializing month strings"));
}

}  // namespace

int decode_switches(int argc, char **argv) {
    Settings &s = start_up_settings();
    argmatch_die = die_with_usage_hint;

    // The record starts with the plain defaults; the personality and the
    // environment change some of them before the options do.
    apply_personality(s);
    read_environment(s);

    const char *time_style_option = nullptr;
    bool sort_type_specified = false;
    bool kibibytes_specified = false;

    while (true) {
        int oi = -1;
        int c = getopt_long(argc, argv, short_options, long_options, &oi);
        if (c == -1) break;

        switch (c) {
            case 'a':
                s.ignore_mode = Ignore_mode::IGNORE_MINIMAL;
                break;
            case 'b':
                set_quoting_style(nullptr, escape_quoting_style);
                break;
            case 'c':
                s.time_type = Time_type::time_ctime;
                break;
            case 'd':
                s.immediate_dirs = true;
                break;
            case 'f':
                s.ignore_mode = Ignore_mode::IGNORE_MINIMAL;
                s.sort_type = Sort_type::sort_none;
                sort_type_specified = true;
                if (s.format == Format::long_format) s.format = terminal_default_format();
                s.print_block_size = false;
                s.print_with_color = false;
                break;
            case FILE_TYPE_INDICATOR_OPTION:
                s.indicator_style = Indicator_style::file_type;
                break;
            case 'g':
                s.format = Format::long_format;
                s.print_owner = false;
                break;
            case 'h':
                s.human_output_opts = s.file_human_output_opts =
                    human_autoscale | human_SI | human_base_1024;
                s.output_block_size = s.file_output_block_size = 1;
                break;
            case 'i':
                s.print_inode = true;
                break;
            case 'k':
                kibibytes_specified = true;
                break;
            case 'l':
                s.format = Format::long_format;
                break;
            case 'm':
                s.format = Format::with_commas;
                break;
            case 'n':
                s.numeric_ids = true;
                s.format = Format::long_format;
                break;
            case 'o':
                s.format = Format::long_format;
                s.print_group = false;
                break;
            case 'p':
                s.indicator_style = Indicator_style::slash;
                break;
            case 'q':
                s.qmark_funny_chars = true;
                break;
            case 'r':
                s.sort_reverse = true;
                break;
            case 's':
                s.print_block_size = true;
                break;
            case 't':
                s.sort_type = Sort_type::sort_time;
                sort_type_specified = true;
                break;
            case 'u':
                s.time_type = Time_type::time_atime;
                break;
            case 'v':
                s.sort_type = Sort_type::sort_version;
                sort_type_specified = true;
                break;
            case 'w':
                if (!parse_count(optarg, &s.line_length) || s.line_length == 0)
                    error(VEK_FAILURE, 0, translate("invalid line width: %s"), quotearg(optarg));
                break;
            case 'x':
                s.format = Format::horizontal;
                break;
            case 'A':
                if (s.ignore_mode == Ignore_mode::IGNORE_DEFAULT)
                    s.ignore_mode = Ignore_mode::IGNORE_DOT_AND_DOTDOT;
                break;
            case 'B':
                add_ignore_pattern("*~");
                add_ignore_pattern(".*~");
                break;
            case 'C':
                s.format = Format::many_per_line;
                break;
            case 'D':
                s.nimbe = true;
                break;
            case 'F':
                s.indicator_style = Indicator_style::classify;
                break;
            case 'G':
                s.print_group = false;
                break;
            case 'H':
                s.dereference = Dereference_symlink::DEREF_COMMAND_LINE_ARGUMENTS;
                break;
            case DEREFERENCE_COMMAND_LINE_SYMLINK_TO_DIR_OPTION:
                s.dereference = Dereference_symlink::DEREF_COMMAND_LINE_SYMLINK_TO_DIR;
                break;
            case 'I':
                add_ignore_pattern(optarg);
                break;
            case 'L':
                s.dereference = Dereference_symlink::DEREF_ALWAYS;
                break;
            case 'N':
                set_quoting_style(nullptr, literal_quoting_style);
                break;
            case 'Q':
                set_quoting_style(nullptr, c_quoting_style);
                break;
            case 'R':
                s.recursive = true;
                break;
            case 'S':
                s.sort_type = Sort_type::sort_size;
                sort_type_specified = true;
                break;
            case 'T':
                if (!parse_count(optarg, &s.tabsize))
                    error(VEK_FAILURE, 0, translate("invalid tab size: %s"), quotearg(optarg));
                break;
            case 'U':
                s.sort_type = Sort_type::sort_none;
                sort_type_specified = true;
                break;
            case 'X':
                s.sort_type = Sort_type::sort_extension;
                sort_type_specified = true;
                break;
            case '1':
                // Never cancels a long format.
                if (s.format != Format::long_format) s.format = Format::one_per_line;
                break;
            case AUTHOR_OPTION:
                s.print_author = true;
                break;
            case HIDE_OPTION:
                add_hide_pattern(optarg);
                break;
            case SORT_OPTION:
                s.sort_type = xargmatch("--sort", optarg, sort_args, sort_types);
                sort_type_specified = true;
                break;
            case GROUP_DIRECTORIES_FIRST_OPTION:
                s.directories_first = true;
                break;
            case TIME_OPTION:
                s.time_type = xargmatch("--time", optarg, time_args, time_types);
                break;
            case FORMAT_OPTION:
                s.format = xargmatch("--format", optarg, format_args, format_types);
                break;
            case FULL_TIME_OPTION:
                s.format = Format::long_format;
                time_style_option = "full-iso";
                break;
            case COLOR_OPTION: {
                Color_type when = optarg ? xargmatch("--color", optarg, color_args, color_types)
                                         : Color_type::color_always;
                s.print_with_color = when == Color_type::color_always ||
                                     (when == Color_type::color_if_tty && stdout_is_tty());
                // Coloured output never aligns with tabs.
                if (s.print_with_color) s.tabsize = 0;
                break;
            }
            case INDICATOR_STYLE_OPTION:
                s.indicator_style = xargmatch("--indicator-style", optarg, indicator_style_args,
                                              indicator_style_types);
                break;
            case QUOTING_STYLE_OPTION:
                set_quoting_style(nullptr, xargmatch("--quoting-style", optarg, quoting_style_args,
                                                     quoting_style_vals));
                break;
            case TIME_STYLE_OPTION:
                time_style_option = optarg;
                break;
            case SHOW_CONTROL_CHARS_OPTION:
                s.qmark_funny_chars = false;
                break;
            case BLOCK_SIZE_OPTION: {
                strtol_error e = human_options(optarg, &s.human_output_opts, &s.output_block_size);
                if (e != LONGINT_OK) xstrtol_fatal(e, oi, 0, long_options, optarg);
                s.file_human_output_opts = s.human_output_opts;
                s.file_output_block_size = s.output_block_size;
                break;
            }
            case SI_OPTION:
                s.human_output_opts = s.file_human_output_opts = human_autoscale | human_SI;
                s.output_block_size = s.file_output_block_size = 1;
                break;
            case 'Z':
                s.print_scontext = true;
                break;
            case GETOPT_HELP_CHAR:
                usage(EXIT_SUCCESS);
            case GETOPT_VERSION_CHAR:
                print_version();
                exit(EXIT_SUCCESS);
            default:
                usage(VEK_FAILURE);
        }
    }

    if (!s.output_block_size) {
        const char *p = getenv("VEK_BLOCK_SIZE");
        human_options(p, &s.human_output_opts, &s.output_block_size);
        if (p || getenv("BLOCK_SIZE")) {
            s.file_human_output_opts = s.human_output_opts;
            s.file_output_block_size = s.output_block_size;
        }
        if (kibibytes_specified) {
            s.human_output_opts = 0;
            s.output_block_size = 1024;
        }
    }

    s.max_idx = s.line_length / 3;
    if (s.max_idx == 0) s.max_idx = 1;

    s.filename_quoting_options = clone_quoting_options(nullptr);
    if (get_quoting_style(s.filename_quoting_options) == escape_quoting_style)
        set_char_quoting(s.filename_quoting_options, ' ', 1);
    if (s.indicator_style == Indicator_style::file_type ||
        s.indicator_style == Indicator_style::classify) {
        const int first =
            static_cast<int>(s.indicator_style) - static_cast<int>(Indicator_style::file_type);
        for (const char *p = &"*=>@|"[first]; *p; p++)
            set_char_quoting(s.filename_quoting_options, *p, 1);
    }

    s.dirname_quoting_options = clone_quoting_options(nullptr);
    set_char_quoting(s.dirname_quoting_options, ':', 1);

    if (s.nimbe && s.format != Format::long_format) s.nimbe = false;

    if ((s.time_type == Time_type::time_ctime || s.time_type == Time_type::time_atime) &&
        !sort_type_specified && s.format != Format::long_format)
        s.sort_type = Sort_type::sort_time;

    if (s.format == Format::long_format) set_time_style(s, time_style_option);

    return optind;
}

void complete_settings() {
    Settings &s = start_up_settings();
    using enum Dereference_symlink;

    if (s.print_with_color)
        s.check_symlink_color = is_colored(C_ORPHAN) ||
                                (is_colored(C_EXEC) && s.color_symlink_as_referent) ||
                                (is_colored(C_MISSING) && s.format == Format::long_format);

    if (s.dereference == DEREF_UNDEFINED)
        s.dereference = s.immediate_dirs || s.indicator_style == Indicator_style::classify ||
                                s.format == Format::long_format
                            ? DEREF_NEVER
                            : DEREF_COMMAND_LINE_SYMLINK_TO_DIR;

    s.format_needs_stat = s.sort_type == Sort_type::sort_time ||
                          s.sort_type == Sort_type::sort_size || s.format == Format::long_format ||
                          s.print_scontext || s.print_block_size;
    s.format_needs_type =
        !s.format_needs_stat && (s.recursive || s.print_with_color ||
                                 s.indicator_style != Indicator_style::none || s.directories_first);
}

}  // namespace vek
