/*
 * Holds the one directory name shared by the writers, and joins names into entry paths.
 */
#include "listed_directory.h"

#include "hyperlink.h"
#include "settings.h"

namespace vek {

namespace {

std::string current;

}  // namespace

void set_listed_directory(const char *dirname) {
    current = dirname;
    if (settings.print_hyperlink) prepare_link_directory(dirname);
}

// The reference stays valid, but the next set_listed_directory changes the text behind it.
const std::string &listed_directory() {
    return current;
}

void append_entry_path(std::string &out, const std::string &dirname, const char *name) {
    if (!dirname.empty() && name[0] != '/' && dirname != ".") {
        out += dirname;
        if (dirname.back() != '/') out += '/';
    }
    out += name;
}

}  // namespace vek
