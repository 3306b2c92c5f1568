#include "entries.h"

#include <errno.h>
#include <error.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "areadlink_with_size.h"
#include "closeout.h"
#include "colour.h"
#include "dirname.h"
#include "exit_status.h"
#include "file_has_acl.h"
#include "human.h"
#include "long_format.h"
#include "mbswidth.h"
#include "quotearg.h"
#include "settings.h"
#include "sorting.h"
#include "translate.h"
#include "umaxtostr.h"
#include "xmalloc.h"

namespace vek {

fileinfo *cwd_file;
std::size_t cwd_n_used;

bool any_has_acl;
int inode_number_width;
int block_size_width;
int nlink_width;
int owner_width;
int group_width;
int author_width;
int scontext_width;
int major_device_number_width;
int minor_device_number_width;
int file_size_width;

namespace {

// The records cwd_file has room for.
std::size_t cwd_n_alloc;

using enum Filetype;
using enum Dereference_symlink;

int human_width(std::uintmax_t n, int opts, std::uintmax_t from, std::uintmax_t to) {
    char buf[LONGEST_HUMAN_READABLE + 1];
    return ostra_mbswidth(human_readable(n, buf, opts, from, to), 0);
}

bool errno_unsupported(int err) {
    return err == EINVAL || err == ENOSYS || err == ENOTSUP;
}

// Remembers the last device on which ACLs turned out to be unsupported, so
// that the rest of a directory on that file system is not asked again.
int file_has_acl_cache(const char *file, const fileinfo *f) {
    static dev_t unsupported_device;
    if (f->stat.st_dev == unsupported_device) {
        errno = ENOTSUP;
        return 0;
    }
    errno = 0;
    int n = file_has_acl(file, &f->stat);
    if (n <= 0 && errno_unsupported(errno)) unsupported_device = f->stat.st_dev;
    return n;
}

// The path at which LINKNAME, read from the link NAME, can be examined.
char *make_link_name(const char *name, const char *linkname) {
    if (!linkname) return nullptr;
    if (*linkname == '/') return xstrdup(linkname);
    std::size_t prefix_len = dir_len(name);
    if (prefix_len == 0) return xstrdup(linkname);
    // Keep the slash that follows the directory part (the root gives just "/").
    if (name[prefix_len - 1] != '/') prefix_len++;
    const std::size_t linklen = strlen(linkname);
    char *p = xcharalloc(prefix_len + linklen + 1);
    memcpy(p, name, prefix_len);
    memcpy(p + prefix_len, linkname, linklen + 1);
    return p;
}

void get_link_name(const char *filename, fileinfo *f, bool command_line_arg) {
    f->linkname = areadlink_with_size(filename, static_cast<std::size_t>(f->stat.st_size));
    if (!f->linkname)
        file_failure(command_line_arg, translate("cannot read symbolic link %s"), filename);
}

bool status_needed(Filetype type, bool command_line_arg) {
    const Settings &s = settings;
    if (command_line_arg || s.format_needs_stat) return true;
    if (type == directory && s.print_with_color &&
        (is_colored(C_OTHER_WRITABLE) || is_colored(C_STICKY) ||
         is_colored(C_STICKY_OTHER_WRITABLE)))
        return true;
    if (s.print_inode) return true;
    if (!s.format_needs_type) return false;
    if ((type == symbolic_link || type == unknown) &&
        (s.dereference == DEREF_ALWAYS || s.color_symlink_as_referent || s.check_symlink_color))
        return true;
    if (type == unknown) return true;
    return type == normal && (s.indicator_style == Indicator_style::classify ||
                              (s.print_with_color && (is_colored(C_EXEC) || is_colored(C_SETUID) ||
                                                      is_colored(C_SETGID) || is_colored(C_CAP))));
}

int fetch_status(const char *full_name, bool command_line_arg, struct stat *st) {
    switch (settings.dereference) {
        case DEREF_ALWAYS:
            return stat(full_name, st);
        case DEREF_COMMAND_LINE_ARGUMENTS:
            return command_line_arg ? stat(full_name, st) : lstat(full_name, st);
        case DEREF_COMMAND_LINE_SYMLINK_TO_DIR:
            if (command_line_arg) {
                int err = stat(full_name, st);
                if ((err < 0 && errno == ENOENT) || (err == 0 && !S_ISDIR(st->st_mode)))
                    return lstat(full_name, st);
                return err;
            }
            return lstat(full_name, st);
        default:
            return lstat(full_name, st);
    }
}

void widen_counters(const fileinfo *f) {
    const Settings &s = settings;
    const bool long_format = s.format == Format::long_format;
    const struct stat &st = f->stat;

    if (long_format || s.print_block_size)
        block_size_width =
            std::max(block_size_width, human_width(static_cast<std::uintmax_t>(st.st_blocks),
                                                   s.human_output_opts, 512, s.output_block_size));
    if (long_format) {
        if (s.print_owner) owner_width = std::max(owner_width, format_user_width(st.st_uid));
        if (s.print_group) group_width = std::max(group_width, format_group_width(st.st_gid));
        if (s.print_author) author_width = std::max(author_width, format_user_width(st.st_uid));
        nlink_width = std::max(nlink_width, decimal_digits(st.st_nlink));
        if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
            major_device_number_width =
                std::max(major_device_number_width, decimal_digits(major(st.st_rdev)));
            minor_device_number_width =
                std::max(minor_device_number_width, decimal_digits(minor(st.st_rdev)));
            file_size_width = std::max(file_size_width,
                                       major_device_number_width + 2 + minor_device_number_width);
        } else {
            file_size_width =
                std::max(file_size_width,
                         human_width(static_cast<std::uintmax_t>(st.st_size),
                                     s.file_human_output_opts, 1, s.file_output_block_size));
        }
    }
    if (s.print_scontext)
        scontext_width = std::max(scontext_width, static_cast<int>(strlen(f->scontext)));
    if (s.print_inode) inode_number_width = std::max(inode_number_width, decimal_digits(st.st_ino));
}

// An entry without status shows "?" in each leading column, so every column
// is at least one wide.
void widen_counters_for_unknown() {
    const Settings &s = settings;
    if (s.print_inode) inode_number_width = std::max(inode_number_width, 1);
    if (s.print_block_size) block_size_width = std::max(block_size_width, 1);
    if (s.print_scontext) scontext_width = std::max(scontext_width, 1);
}

// DIRNAME and NAME joined into DEST, which has room for both, a slash and
// the NUL; a DIRNAME of "." is left out.
void attach(char *dest, const char *dirname, const char *name) {
    if (!(dirname[0] == '.' && dirname[1] == '\0')) {
        const std::size_t dirlen = strlen(dirname);
        memcpy(dest, dirname, dirlen);
        dest += dirlen;
        if (dirname[dirlen - 1] != '/') *dest++ = '/';
    }
    strcpy(dest, name);
}

// For a symbolic link F at FULL_NAME: its target and, when it can be
// examined, the target's mode.
void examine_link(fileinfo *f, const char *full_name, bool command_line_arg) {
    const Settings &s = settings;
    get_link_name(full_name, f, command_line_arg);
    char *linkname = make_link_name(full_name, f->linkname);
    struct stat linkstats;
    if (linkname &&
        (s.indicator_style == Indicator_style::file_type ||
         s.indicator_style == Indicator_style::classify || s.check_symlink_color) &&
        stat(linkname, &linkstats) == 0) {
        f->linkok = true;
        // A command-line link to a directory outside the long format is
        // listed as itself, so its target's mode is not shown.
        if (!command_line_arg || s.format == Format::long_format || !S_ISDIR(linkstats.st_mode))
            f->linkmode = linkstats.st_mode;
    }
    free(linkname);
}

// Fills F's status from FULL_NAME, and what the output needs of it; false,
// after reporting, when the status cannot be fetched.
bool examine(fileinfo *f, const char *full_name, bool command_line_arg) {
    const Settings &s = settings;
    if (fetch_status(full_name, command_line_arg, &f->stat) != 0) {
        file_failure(command_line_arg, translate("cannot access %s"), full_name);
        return false;
    }
    f->stat_ok = true;

    const bool long_format = s.format == Format::long_format;
    if (long_format || s.print_scontext) {
        f->scontext = UNKNOWN_SECURITY_CONTEXT;
        const int n = long_format ? file_has_acl_cache(full_name, f) : 0;
        const int err = errno;
        f->acl_type = n > 0 ? Acl_type::ACL_T_YES : Acl_type::ACL_T_NONE;
        any_has_acl |= f->acl_type != Acl_type::ACL_T_NONE;
        if (n < 0) {
            flush_stdout();
            error(0, err, "%s", quotearg_colon(full_name));
        }
    }

    if (S_ISLNK(f->stat.st_mode) && (long_format || s.check_symlink_color))
        examine_link(f, full_name, command_line_arg);

    if (S_ISLNK(f->stat.st_mode))
        f->filetype = symbolic_link;
    else if (S_ISDIR(f->stat.st_mode))
        f->filetype = command_line_arg && !s.immediate_dirs ? arg_directory : directory;
    else
        f->filetype = normal;

    widen_counters(f);
    return true;
}

}  // namespace

void init_entry_table() {
    cwd_n_alloc = 100;
    cwd_file = xnmalloc_of<fileinfo>(cwd_n_alloc);
    cwd_n_used = 0;
    clear_files();
}

std::uintmax_t gobble_file(const char *name, Filetype type, bool command_line_arg,
                           const char *dirname) {
    if (cwd_n_used == cwd_n_alloc) {
        cwd_file = static_cast<fileinfo *>(xnrealloc(cwd_file, cwd_n_alloc, 2 * sizeof *cwd_file));
        cwd_n_alloc *= 2;
    }
    fileinfo *f = &cwd_file[cwd_n_used];
    memset(f, 0, sizeof *f);
    f->filetype = type;

    std::uintmax_t blocks = 0;
    if (status_needed(type, command_line_arg)) {
        // The joined name lives on this call's stack unless it is long.
        const char *full_name = name;
        char local[256];
        char *heap = nullptr;
        if (name[0] != '/' && dirname[0] != '\0') {
            const std::size_t need = strlen(dirname) + 1 + strlen(name) + 1;
            char *joined = need <= sizeof local ? local : (heap = xcharalloc(need));
            attach(joined, dirname, name);
            full_name = joined;
        }
        const bool examined = examine(f, full_name, command_line_arg);
        free(heap);
        if (examined)
            blocks = static_cast<std::uintmax_t>(f->stat.st_blocks);
        else if (command_line_arg)
            return 0;  // not listed
        else
            widen_counters_for_unknown();
    }

    f->name = xstrdup(name);
    cwd_n_used++;
    return blocks;
}

void free_ent(fileinfo *f) {
    free(f->name);
    free(f->linkname);
}

void clear_files() {
    for (std::size_t i = 0; i < cwd_n_used; i++)
        free_ent(sorted_file[i]);
    cwd_n_used = 0;
    any_has_acl = false;
    inode_number_width = 0;
    block_size_width = 0;
    nlink_width = 0;
    owner_width = 0;
    group_width = 0;
    author_width = 0;
    scontext_width = 0;
    major_device_number_width = 0;
    minor_device_number_width = 0;
    file_size_width = 0;
}

void file_failure(bool serious, const char *message, const char *file) {
    const int err = errno;
    flush_stdout();  // error() flushes too, but loses the reason of a failure
    error(0, err, message, quotearg_colon(file));
    set_exit_status(serious);
}

}  // namespace vek
