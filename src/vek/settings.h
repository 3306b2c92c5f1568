// The listing settings: one record, built by the start-up code in a local
// variable, published once with install_settings and read through the const
// view `settings` everywhere else.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "config.h"
#include "quotearg.h"
#include "translate.h"

namespace vek {

enum class Format { long_format, one_per_line, many_per_line, horizontal, with_commas };

enum class Sort_type {
    sort_none = -1,
    sort_name,
    sort_extension,
    sort_size,
    sort_version,
    sort_time,
    sort_numtypes
};

enum class Time_type { time_mtime, time_ctime, time_atime, time_numtypes };

enum class Time_style {
    full_iso_time_style,
    long_iso_time_style,
    iso_time_style,
    locale_time_style,
    relative_time_style
};

enum class Indicator_style { none, slash, file_type, classify };

enum class Dereference_symlink {
    DEREF_UNDEFINED = 1,
    DEREF_NEVER,
    DEREF_COMMAND_LINE_ARGUMENTS,
    DEREF_COMMAND_LINE_SYMLINK_TO_DIR,
    DEREF_ALWAYS
};

enum class Color_type { color_never, color_always, color_if_tty };

enum class Ignore_mode { IGNORE_DEFAULT, IGNORE_DOT_AND_DOTDOT, IGNORE_MINIMAL };

struct Settings {
    bool color_symlink_as_referent = false;
    bool print_scontext = false;
    Format format = Format::one_per_line;
    Time_type time_type = Time_type::time_mtime;
    Sort_type sort_type = Sort_type::sort_name;
    bool sort_reverse = false;
    bool print_owner = true;
    bool print_author = false;
    bool print_group = true;
    bool numeric_ids = false;
    bool print_block_size = false;
    int human_output_opts = 0;
    std::uintmax_t output_block_size = 0;  // 0 until a size option or the environment sets it
    int file_human_output_opts = 0;
    std::uintmax_t file_output_block_size = 1;
    bool nimbe = false;
    Indicator_style indicator_style = Indicator_style::none;
    bool print_with_color = false;
    bool print_inode = false;
    // --icons: each entry's name follows its icon and a space.
    bool print_icons = false;
    // --hyperlink: entry names are written as links to their files.
    bool print_hyperlink = false;
    // --zero: every output line ends with a NUL byte.
    bool zero_terminated = false;
    // --json: one JSON object per listed entry instead of the listing text.
    bool json = false;
    // --git: the git column; --git-ignore: what git ignores is not listed.
    bool git = false;
    bool git_ignore = false;
    // The long format's optional columns: --header, --octal-permissions,
    // -@ (the attribute marker and lines), --time-style=relative.
    bool print_header = false;
    bool print_octal_mode = false;
    bool print_xattrs = false;
    bool relative_times = false;
    // --total-size: a directory's size and blocks count all below it.
    bool total_size = false;
    Dereference_symlink dereference = Dereference_symlink::DEREF_UNDEFINED;
    bool recursive = false;
    // --tree: each directory operand drawn as a tree, DEPTH levels below it
    // (0: no limit); recursive is set with it.
    bool tree = false;
    std::size_t tree_depth = 0;
    bool immediate_dirs = false;
    bool directories_first = false;
    Ignore_mode ignore_mode = Ignore_mode::IGNORE_DEFAULT;
    // Shell patterns; the texts point into argv or are literals.
    std::vector<const char *> ignore_patterns;
    std::vector<const char *> hide_patterns;
    bool qmark_funny_chars = false;
    quoting_options filename_quoting_options{};
    quoting_options dirname_quoting_options{};
    std::size_t tabsize = 8;
    std::size_t line_length = 80;
    // [0] for time stamps that are not recent, [1] for recent ones.
    const char *long_time_format[2] = {
        // TRANSLATORS: strftime formats of the long format's time stamps,
        // looked up under LC_TIME, for files that are not recent: keep this one
        // as wide as the next, which is for recent files.
        // xgettext:no-c-format
        N_("%b %e  %Y"),
        // xgettext:no-c-format
        N_("%b %e %H:%M")};
    std::size_t max_idx = 0;
    // Threads for status calls, sorting and formatting, the calling one
    // included.
    unsigned threads = 1;
    // The most threads that may wait on the queries of a file system that
    // answers slowly (over a network, in user space): as many as VEK_THREADS
    // says when it is set, else more than there are processors.
    unsigned queries_in_flight = 1;
};

extern const Settings &settings;

// Publishes the record built at start-up; a second call aborts.
void install_settings(Settings s);

}  // namespace vek
