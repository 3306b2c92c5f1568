// The command-line interface as data: the short-option string, the long
// options with their codes, and each keyword argument's words with the
// parallel values.  Option decoding and the shell-completion generator both
// read these tables.
#pragma once
#include <getopt.h>

#include <climits>

#include "settings.h"

namespace vek {

enum {
    AUTHOR_OPTION = CHAR_MAX + 1,
    BLOCK_SIZE_OPTION,
    COLOR_OPTION,
    DEREFERENCE_COMMAND_LINE_SYMLINK_TO_DIR_OPTION,
    FILE_TYPE_INDICATOR_OPTION,
    FORMAT_OPTION,
    FULL_TIME_OPTION,
    GROUP_DIRECTORIES_FIRST_OPTION,
    HEADER_OPTION,
    HIDE_OPTION,
    HYPERLINK_OPTION,
    INDICATOR_STYLE_OPTION,
    JSON_OPTION,
    OCTAL_PERMISSIONS_OPTION,
    QUOTING_STYLE_OPTION,
    SHOW_CONTROL_CHARS_OPTION,
    SI_OPTION,
    SORT_OPTION,
    TIME_OPTION,
    TIME_STYLE_OPTION,
    TOTAL_SIZE_OPTION,
    ZERO_OPTION
};
enum { GETOPT_HELP_CHAR = -2, GETOPT_VERSION_CHAR = -3 };

inline constexpr char short_options[] = "abcdfghiklmnopqrstuvw:xABCDFGHI:LNQRST:UXZ1@";

inline constexpr struct option long_options[] = {
    {"all", no_argument, nullptr, 'a'},
    {"escape", no_argument, nullptr, 'b'},
    {"directory", no_argument, nullptr, 'd'},
    {"nimbe", no_argument, nullptr, 'D'},
    {"full-time", no_argument, nullptr, FULL_TIME_OPTION},
    {"group-directories-first", no_argument, nullptr, GROUP_DIRECTORIES_FIRST_OPTION},
    {"human-readable", no_argument, nullptr, 'h'},
    {"inode", no_argument, nullptr, 'i'},
    {"kibibytes", no_argument, nullptr, 'k'},
    {"numeric-uid-gid", no_argument, nullptr, 'n'},
    {"no-group", no_argument, nullptr, 'G'},
    {"hide-control-chars", no_argument, nullptr, 'q'},
    {"reverse", no_argument, nullptr, 'r'},
    {"size", no_argument, nullptr, 's'},
    {"width", required_argument, nullptr, 'w'},
    {"almost-all", no_argument, nullptr, 'A'},
    {"ignore-backups", no_argument, nullptr, 'B'},
    {"classify", no_argument, nullptr, 'F'},
    {"file-type", no_argument, nullptr, FILE_TYPE_INDICATOR_OPTION},
    {"si", no_argument, nullptr, SI_OPTION},
    {"dereference-command-line", no_argument, nullptr, 'H'},
    {"dereference-command-line-symlink-to-dir", no_argument, nullptr,
     DEREFERENCE_COMMAND_LINE_SYMLINK_TO_DIR_OPTION},
    {"hide", required_argument, nullptr, HIDE_OPTION},
    {"ignore", required_argument, nullptr, 'I'},
    {"indicator-style", required_argument, nullptr, INDICATOR_STYLE_OPTION},
    {"dereference", no_argument, nullptr, 'L'},
    {"literal", no_argument, nullptr, 'N'},
    {"quote-name", no_argument, nullptr, 'Q'},
    {"quoting-style", required_argument, nullptr, QUOTING_STYLE_OPTION},
    {"recursive", no_argument, nullptr, 'R'},
    {"format", required_argument, nullptr, FORMAT_OPTION},
    {"show-control-chars", no_argument, nullptr, SHOW_CONTROL_CHARS_OPTION},
    {"sort", required_argument, nullptr, SORT_OPTION},
    {"tabsize", required_argument, nullptr, 'T'},
    {"time", required_argument, nullptr, TIME_OPTION},
    {"time-style", required_argument, nullptr, TIME_STYLE_OPTION},
    {"color", optional_argument, nullptr, COLOR_OPTION},
    {"block-size", required_argument, nullptr, BLOCK_SIZE_OPTION},
    {"context", no_argument, nullptr, 'Z'},
    {"author", no_argument, nullptr, AUTHOR_OPTION},
    {"hyperlink", optional_argument, nullptr, HYPERLINK_OPTION},
    {"json", no_argument, nullptr, JSON_OPTION},
    {"zero", no_argument, nullptr, ZERO_OPTION},
    {"header", no_argument, nullptr, HEADER_OPTION},
    {"octal-permissions", no_argument, nullptr, OCTAL_PERMISSIONS_OPTION},
    {"total-size", no_argument, nullptr, TOTAL_SIZE_OPTION},
    {"xattrs", no_argument, nullptr, '@'},
    {"help", no_argument, nullptr, GETOPT_HELP_CHAR},
    {"version", no_argument, nullptr, GETOPT_VERSION_CHAR},
    {nullptr, 0, nullptr, 0},
};

// Keyword tables: the words, a null pointer, and the parallel values.
inline constexpr const char *const format_args[] = {
    "verbose", "long", "commas", "horizontal", "across", "vertical", "single-column", nullptr};
inline constexpr Format format_types[] = {
    Format::long_format, Format::long_format,   Format::with_commas, Format::horizontal,
    Format::horizontal,  Format::many_per_line, Format::one_per_line};

inline constexpr const char *const sort_args[] = {"none",      "time",    "size",
                                                  "extension", "version", nullptr};
inline constexpr Sort_type sort_types[] = {Sort_type::sort_none, Sort_type::sort_time,
                                           Sort_type::sort_size, Sort_type::sort_extension,
                                           Sort_type::sort_version};

inline constexpr const char *const time_args[] = {"atime", "access", "use",
                                                  "ctime", "status", nullptr};
inline constexpr Time_type time_types[] = {Time_type::time_atime, Time_type::time_atime,
                                           Time_type::time_atime, Time_type::time_ctime,
                                           Time_type::time_ctime};

inline constexpr const char *const color_args[] = {"always", "yes",  "force", "never",  "no",
                                                   "none",   "auto", "tty",   "if-tty", nullptr};
inline constexpr Color_type color_types[] = {
    Color_type::color_always, Color_type::color_always, Color_type::color_always,
    Color_type::color_never,  Color_type::color_never,  Color_type::color_never,
    Color_type::color_if_tty, Color_type::color_if_tty, Color_type::color_if_tty};

inline constexpr const char *const indicator_style_args[] = {"none", "slash", "file-type",
                                                             "classify", nullptr};
inline constexpr Indicator_style indicator_style_types[] = {
    Indicator_style::none, Indicator_style::slash, Indicator_style::file_type,
    Indicator_style::classify};

inline constexpr const char *const time_style_args[] = {"full-iso", "long-iso", "iso",
                                                        "locale",   "relative", nullptr};
inline constexpr Time_style time_style_types[] = {
    Time_style::full_iso_time_style, Time_style::long_iso_time_style, Time_style::iso_time_style,
    Time_style::locale_time_style, Time_style::relative_time_style};

}  // namespace vek
