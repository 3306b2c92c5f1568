#include "version_etc.h"

#include <cstdlib>

#include "translate.h"

namespace vek {

const char version_etc_copyright[] = "Copyright %s %d ";

namespace {

// Until the build sets a year, there is no copyright line.
Version_etc_info info = {"the authors", 0,       nullptr, nullptr, nullptr,
                         nullptr,       nullptr, nullptr, nullptr};

// Ten names are enough to choose the "and others" line.
constexpr std::size_t max_named_authors = 10;

// Each count has a whole sentence of its own, so a translation can reorder words and line breaks
// freely instead of being assembled from fragments.
void print_authors(FILE *stream, const char *const *a, std::size_t n) {
    switch (n) {
        // An empty author list ends the program here, after the heading and licence have already
        // been written to the stream.
        case 0:
            abort();
        case 1:
            fprintf(stream, translate("Written by %s.\n"), a[0]);
            break;
        case 2:
            fprintf(stream, translate("Written by %s and %s.\n"), a[0], a[1]);
            break;
        case 3:
            fprintf(stream, translate("Written by %s, %s, and %s.\n"), a[0], a[1], a[2]);
            break;
        case 4:
            fprintf(stream, translate("Written by %s, %s, %s,\nand %s.\n"), a[0], a[1], a[2], a[3]);
            break;
        case 5:
            fprintf(stream, translate("Written by %s, %s, %s,\n%s, and %s.\n"), a[0], a[1], a[2],
                    a[3], a[4]);
            break;
        case 6:
            fprintf(stream, translate("Written by %s, %s, %s,\n%s, %s, and %s.\n"), a[0], a[1],
                    a[2], a[3], a[4], a[5]);
            break;
        case 7:
            fprintf(stream, translate("Written by %s, %s, %s,\n%s, %s, %s, and %s.\n"), a[0], a[1],
                    a[2], a[3], a[4], a[5], a[6]);
            break;
        case 8:
            fprintf(stream, translate("Written by %s, %s, %s,\n%s, %s, %s, %s,\nand %s.\n"), a[0],
                    a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
            break;
        case 9:
            fprintf(stream, translate("Written by %s, %s, %s,\n%s, %s, %s, %s,\n%s, and %s.\n"),
                    a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]);
            break;
        // Ten or more: nine names are printed and the rest become "others". The tenth element is
        // never read, so N only has to show that it exists.
        default:
            fprintf(stream,
                    translate("Written by %s, %s, %s,\n%s, %s, %s, %s,\n%s, %s, and others.\n"),
                    a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]);
            break;
    }
}

}  // namespace

// Copies the record but not the strings it points to, so those must stay valid for as long as
// anything here may print them.
void version_etc_set_info(const Version_etc_info *new_info) {
    info = *new_info;
}

void version_etc_arn(FILE *stream, const char *command_name, const char *package,
                     const char *version, const char *const *authors, std::size_t n_authors) {
    // A null COMMAND_NAME leaves the package name to open the line, without parentheses.
    if (command_name)
        fprintf(stream, "%s (%s) %s\n", command_name, package, version);
    else
        fprintf(stream, "%s %s\n", package, version);

    if (info.packager) {
        if (info.packager_version)
            fprintf(stream, translate("Packaged by %s (%s)\n"), info.packager,
                    info.packager_version);
        else
            fprintf(stream, translate("Packaged by %s\n"), info.packager);
    }

    // "(C)" is translated so that a locale can show the copyright sign.
    if (info.copyright_year > 0) {
        fprintf(stream, version_etc_copyright, translate("(C)"), info.copyright_year);
        // Written with fputs rather than as a format, so a percent sign in the holder's name is
        // printed as it stands.
        fputs(info.copyright_holder, stream);
        fputc('\n', stream);
    }

    fputs(translate("\n"
                    "Licensed under the MIT License <https://opensource.org/licenses/MIT>.\n"
                    "You are free to use, change and redistribute this program.\n"
                    "It comes with no warranty of any kind, as far as the law allows.\n"
                    "\n"),
          stream);

    print_authors(stream, authors, n_authors);
}

// AUTHORS must end with a null pointer, since the count is found by scanning for it.
void version_etc_ar(FILE *stream, const char *command_name, const char *package,
                    const char *version, const char *const *authors) {
    std::size_t n = 0;
    while (authors[n])
        n++;
    version_etc_arn(stream, command_name, package, version, authors, n);
}

void version_etc_va(FILE *stream, const char *command_name, const char *package,
                    const char *version, va_list authors) {
    const char *names[max_named_authors];
    std::size_t n = 0;
    // The bound is tested first, so an eleventh argument is neither fetched nor stored. With
    // twelve authors the loop stops at n = 10, which selects the "and others" form; the array then
    // holds no null, and the count alone marks its end.
    while (n < max_named_authors && (names[n] = va_arg(authors, const char *)) != nullptr)
        n++;
    version_etc_arn(stream, command_name, package, version, names, n);
}

// The arguments after VERSION must be const char pointers, closed by a null pointer of that type
// when there are fewer than ten names.
void version_etc(FILE *stream, const char *command_name, const char *package, const char *version,
                 ...) {
    va_list authors;
    va_start(authors, version);
    version_etc_va(stream, command_name, package, version, authors);
    va_end(authors);
}

// The blank line is always written; each line after it appears only if its fields are set.
void emit_bug_reporting_address(FILE *stream) {
    fputc('\n', stream);
    if (info.bug_report_address)
        fprintf(stream, translate("Report bugs to: %s\n"), info.bug_report_address);
    // Needs both fields, and adds to the general bug address rather than replacing it.
    if (info.packager && info.packager_bug_reports)
        fprintf(stream, translate("Report %s bugs to: %s\n"), info.packager,
                info.packager_bug_reports);
    if (info.package_name && info.home_page)
        fprintf(stream, translate("%s home page: <%s>\n"), info.package_name, info.home_page);
    if (info.general_help_page)
        fprintf(stream, translate("General help: <%s>\n"), info.general_help_page);
}

}  // namespace vek
