#include "entries.h"

#include <errno.h>
#include <error.h>
#include <fcntl.h>
#include <limits.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "areadlink_with_size.h"
#include "basename.h"
#include "closeout.h"
#include "colour.h"
#include "dirname.h"
#include "exit_status.h"
#include "file_has_acl.h"
#include "filenamecat.h"
#include "quotearg.h"
#include "settings.h"
#include "sorting.h"
#include "translate.h"
#include "xmalloc.h"

namespace vek {

namespace {

using enum Filetype;
using enum Dereference_symlink;

// The status of every entry that has none.
constexpr full_file_status no_status{};

// True for "." and ".." and for names ending in "/." or "/..".
bool dot_or_dotdot(const char *file_name) {
    if (file_name[0] != '.') return false;
    const char sep = file_name[(file_name[1] == '.') + 1];
    return !sep || sep == '/';
}

bool errno_unsupported(int err) {
    return err == EINVAL || err == ENOSYS || err == ENOTSUP;
}

// Remembers the last device on which ACLs turned out to be unsupported, so
// that the rest of a directory on that file system is not asked again.
int file_has_acl_cache(const char *file, const struct stat &st) {
    static dev_t unsupported_device;
    if (st.st_dev == unsupported_device) {
        errno = ENOTSUP;
        return 0;
    }
    errno = 0;
    int n = file_has_acl(file, &st);
    if (n <= 0 && errno_unsupported(errno)) unsupported_device = st.st_dev;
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

// Where an entry is examined: FILE relative to the directory open on FD,
// or to the working directory for AT_FDCWD.
struct Location {
    int fd;
    const char *file;
};

int fetch_status(const Location &at, bool command_line_arg, struct stat *st) {
    const auto follow = [&] { return fstatat(at.fd, at.file, st, 0); };
    const auto no_follow = [&] { return fstatat(at.fd, at.file, st, AT_SYMLINK_NOFOLLOW); };
    switch (settings.dereference) {
        case DEREF_ALWAYS:
            return follow();
        case DEREF_COMMAND_LINE_ARGUMENTS:
            return command_line_arg ? follow() : no_follow();
        case DEREF_COMMAND_LINE_SYMLINK_TO_DIR:
            if (command_line_arg) {
                int err = follow();
                if ((err < 0 && errno == ENOENT) || (err == 0 && !S_ISDIR(st->st_mode)))
                    return no_follow();
                return err;
            }
            return no_follow();
        default:
            return no_follow();
    }
}

// The path to ask about an entry's ACL, which has no call relative to a
// directory: PATH itself unless it is too long to resolve, then a short
// path through the open directory, built in SPARE.
const char *acl_query_path(const Location &at, const char *path, std::string &spare) {
    if (at.fd == AT_FDCWD || strlen(path) < PATH_MAX) return path;
    spare = "/proc/self/fd/" + std::to_string(at.fd) + "/" + at.file;
    return spare.c_str();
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

// The name of an entry as a path from the working directory, built on
// demand: only the ACL query and the messages need it once the entry can be
// examined relative to its directory.
class Joined_name {
  public:
    Joined_name(const char *dirname, const char *name) : dirname_(dirname), name_(name) {}
    Joined_name(const Joined_name &) = delete;
    Joined_name &operator=(const Joined_name &) = delete;
    ~Joined_name() { free(heap_); }

    const char *get() {
        if (path_) return path_;
        if (name_[0] == '/' || dirname_[0] == '\0') return path_ = name_;
        const std::size_t need = strlen(dirname_) + 1 + strlen(name_) + 1;
        char *joined = need <= sizeof local_ ? local_ : (heap_ = xcharalloc(need));
        attach(joined, dirname_, name_);
        return path_ = joined;
    }

  private:
    const char *dirname_;
    const char *name_;
    const char *path_ = nullptr;
    char *heap_ = nullptr;
    char local_[256];
};

// For a symbolic link F: its target and, when it can be examined, the
// target's mode.
void examine_link(Entry_table &table, fileinfo *f, const Location &at, Joined_name &joined,
                  std::size_t size, bool command_line_arg) {
    const Settings &s = settings;
    char *target = areadlinkat_with_size(at.fd, at.file, size);
    if (!target) {
        file_failure(command_line_arg, translate("cannot read symbolic link %s"), joined.get());
        return;
    }
    f->linkname = table.names.copy(target);
    free(target);

    if (!(s.indicator_style == Indicator_style::file_type ||
          s.indicator_style == Indicator_style::classify || s.check_symlink_color))
        return;
    // A relative target of a directory entry is relative to that directory.
    struct stat linkstats;
    int examined;
    if (at.fd != AT_FDCWD && f->linkname[0] != '/') {
        examined = fstatat(at.fd, f->linkname, &linkstats, 0);
    } else {
        char *linkpath = make_link_name(joined.get(), f->linkname);
        examined = stat(linkpath, &linkstats);
        free(linkpath);
    }
    if (examined == 0) {
        f->linkok = true;
        // A command-line link to a directory outside the long format is
        // listed as itself, so its target's mode is not shown.
        if (!command_line_arg || s.format == Format::long_format || !S_ISDIR(linkstats.st_mode))
            f->linkmode = linkstats.st_mode;
    }
}

// The status record of ST, in TABLE's arena.
const file_status *keep_status(Entry_table &table, const struct stat &st) {
    struct timespec stamp;
    switch (settings.time_type) {
        case Time_type::time_ctime:
            stamp = st.st_ctim;
            break;
        case Time_type::time_atime:
            stamp = st.st_atim;
            break;
        default:
            stamp = st.st_mtim;
            break;
    }
    file_status *c;
    if (has_status_extra(st.st_mode)) {
        full_file_status *full = table.statuses.make<full_file_status>();
        full->extra = {st.st_ino, st.st_blocks, st.st_rdev};
        c = &full->status;
    } else {
        c = table.statuses.make<file_status>();
    }
    c->stamp_sec = stamp.tv_sec;
    c->stamp_nsec = static_cast<std::int32_t>(stamp.tv_nsec);
    c->st_mode = st.st_mode;
    c->st_uid = st.st_uid;
    c->st_gid = st.st_gid;
    c->st_size = st.st_size;
    c->st_nlink = st.st_nlink;
    return c;
}

// Fills F's status and what the output needs of it; false, after
// reporting, when the status cannot be fetched.
bool examine(Entry_table &table, fileinfo *f, const Location &at, Joined_name &joined,
             bool command_line_arg, std::uintmax_t *blocks) {
    const Settings &s = settings;
    struct stat st;
    if (fetch_status(at, command_line_arg, &st) != 0) {
        file_failure(command_line_arg, translate("cannot access %s"), joined.get());
        return false;
    }
    f->stat_ok = true;
    f->stat = keep_status(table, st);
    *blocks = static_cast<std::uintmax_t>(st.st_blocks);

    const bool long_format = s.format == Format::long_format;
    if (long_format) {
        const char *path = joined.get();
        std::string spare;
        const int n = file_has_acl_cache(acl_query_path(at, path, spare), st);
        const int err = errno;
        f->acl_type = n > 0 ? Acl_type::ACL_T_YES : Acl_type::ACL_T_NONE;
        table.widths.any_has_acl |= f->acl_type != Acl_type::ACL_T_NONE;
        if (n < 0) {
            flush_stdout();
            error(0, err, "%s", quotearg_colon(path));
        }
    }

    if (S_ISLNK(st.st_mode) && (long_format || s.check_symlink_color))
        examine_link(table, f, at, joined, static_cast<std::size_t>(st.st_size), command_line_arg);

    if (S_ISLNK(st.st_mode))
        f->filetype = symbolic_link;
    else if (S_ISDIR(st.st_mode))
        f->filetype = command_line_arg && !s.immediate_dirs ? arg_directory : directory;
    else
        f->filetype = normal;

    widen_counters(table.widths, *f->stat);
    return true;
}

}  // namespace

std::uintmax_t gobble_file(Entry_table &table, const char *name, Filetype type,
                           bool command_line_arg, const char *dirname) {
    fileinfo f{};
    f.stat = &no_status.status;
    f.filetype = type;

    std::uintmax_t blocks = 0;
    if (status_needed(type, command_line_arg)) {
        Joined_name joined(dirname, name);
        // A directory entry is examined relative to its open directory.
        const bool in_dir = dirname[0] != '\0' && name[0] != '/' && table.dir_fd >= 0;
        const Location at =
            in_dir ? Location{table.dir_fd, name} : Location{AT_FDCWD, joined.get()};
        if (!examine(table, &f, at, joined, command_line_arg, &blocks)) {
            if (command_line_arg) return 0;  // not listed
            widen_counters_for_unknown(table.widths);
        }
    }

    const std::size_t len = strlen(name);
    const auto index = static_cast<std::uint32_t>(table.cwd_file.size());
    char *p = static_cast<char *>(table.names.allocate(sizeof index + len + 1, 1));
    memcpy(p, &index, sizeof index);
    f.name = static_cast<char *>(memcpy(p + sizeof index, name, len + 1));
    table.cwd_file.push_back(f);
    table.cwd_n_used++;
    return blocks;
}

void sort_files(Entry_table &table) {
    const std::size_t n = table.cwd_file.size();
    // The sort needs n / 2 slots of scratch space behind the n entries.
    if (table.sorted_file.size() < n + n / 2) table.sorted_file.resize(n + n / 2);
    for (std::size_t i = 0; i < n; i++)
        table.sorted_file[i] = &table.cwd_file[i];
    table.cwd_n_used = n;
    sort_entries(table.sorted_file.data(), n);
}

void extract_dirs_from_files(Entry_table &table, const char *dirname, bool command_line_arg,
                             Directory_queue queue) {
    std::vector<fileinfo *> &v = table.sorted_file;
    for (std::size_t i = table.cwd_n_used; i-- != 0;) {
        const fileinfo *f = v[i];
        if (!is_directory(f)) continue;
        if (dirname && dot_or_dotdot(last_component(f->name))) continue;
        if (!dirname || f->name[0] == '/') {
            queue(f->name, f->linkname, command_line_arg);
        } else {
            char *name = file_name_concat(dirname, f->name, nullptr);
            queue(name, f->linkname, command_line_arg);
            free(name);
        }
    }

    std::size_t j = 0;
    for (std::size_t i = 0; i < table.cwd_n_used; i++) {
        fileinfo *f = v[i];
        v[j] = f;
        j += f->filetype != arg_directory;
    }
    table.cwd_n_used = j;
}

void clear_files(Entry_table &table) {
    table.cwd_file.clear();
    table.cwd_n_used = 0;
    table.widths = {};
    table.names.reset();
    table.statuses.reset();
}

bool has_status_extra(mode_t mode) {
    return settings.print_inode || settings.print_block_size || S_ISCHR(mode) || S_ISBLK(mode);
}

void file_failure(bool serious, const char *message, const char *file) {
    const int err = errno;
    flush_stdout();  // error() flushes too, but loses the reason of a failure
    error(0, err, message, quotearg_colon(file));
    set_exit_status(serious);
}

}  // namespace vek
