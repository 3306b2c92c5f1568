// The "--version" text: command, package and version, an optional packager
// line, the copyright line, the licence and the authors.  The details that
// vary by build (copyright holder and year, packager, addresses) are set
// once with version_etc_set_info.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdio>

namespace vek {

// printf template of the copyright line: the copyright sign (%s) and the
// year (%d); the holder follows it.
extern const char version_etc_copyright[];

struct Version_etc_info {
    const char *copyright_holder;
    int copyright_year;
    // Null leaves out the packager line; a null version names only the packager.
    const char *packager;
    const char *packager_version;
    // The rest is for emit_bug_reporting_address; null members are left out.
    const char *packager_bug_reports;
    const char *package_name;
    const char *bug_report_address;
    const char *home_page;
    const char *general_help_page;
};
// The record is copied, not the texts it points to.  A year of 0 (as until
// set, when the holder is "the authors" and nothing else is set) leaves out
// the copyright line.
void version_etc_set_info(const Version_etc_info *info);

// Writes the version text to STREAM; without COMMAND_NAME the first line
// names only PACKAGE and VERSION.  Zero authors is a caller bug and aborts;
// with ten or more, the first nine are named, then "and others".
void version_etc_arn(FILE *stream, const char *command_name, const char *package,
                     const char *version, const char *const *authors, std::size_t n_authors);
// AUTHORS ends with a null pointer.
void version_etc_ar(FILE *stream, const char *command_name, const char *package,
                    const char *version, const char *const *authors);
// The author names up to a null pointer; only the first ten are read.
void version_etc_va(FILE *stream, const char *command_name, const char *package,
                    const char *version, va_list authors);
void version_etc(FILE *stream, const char *command_name, const char *package, const char *version,
                 /* const char *author, ... */...) __attribute__((__sentinel__));

// Writes the report addresses, the home page and the general help page that
// are set, after a blank line.
void emit_bug_reporting_address(FILE *stream = stdout);

}  // namespace vek
