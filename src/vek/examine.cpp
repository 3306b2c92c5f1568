#include "examine.h"

#include <errno.h>
#include <error.h>
#include <fcntl.h>
#include <limits.h>
#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>

#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "areadlink_with_size.h"
#include "basename.h"
#include "closeout.h"
#include "directory_loop.h"
#include "dirname.h"
#include "examination_plan.h"
#include "exit_status.h"
#include "file_has_acl.h"
#include "filenamecat.h"
#include "icons.h"
#include "quotearg.h"
#include "settings.h"
#include "total_size.h"
#include "translate.h"
#include "tuning.h"
#include "wait_gauge.h"
#include "workers.h"
#include "xalloc_die.h"
#include "xattr_at.h"
#include "xmalloc.h"

namespace vek {

namespace {

using enum Filetype;
using enum Dereference_symlink;

// The status of every entry that has none, with extras for the listings
// whose every record has them.
constexpr Extended_status no_status{};

bool errno_unsupported(int err) {
    return err == EINVAL || err == ENOSYS || err == ENOTSUP;
}

// Remembers the last device on which ACLs turned out to be unsupported, so
// that the rest of a directory on that file system is not asked again.
// The file is NAME in the directory open on DIR_FD (-1 for none), or the
// path PATH_OF(ARG).
int file_has_acl_cache(int dir_fd, const char *name, const char *(*path_of)(void *), void *arg,
                       const struct stat &st) {
    // One for each thread that examines files: asking again changes no answer.
    thread_local dev_t unsupported_device;
    if (st.st_dev == unsupported_device) {
        errno = ENOTSUP;
        return 0;
    }
    errno = 0;
    int n = file_has_acl_at(dir_fd, name, path_of, arg, &st);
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

// Where an entry is examined: FILE relative to the directory open on FD,
// or to the working directory for AT_FDCWD.
struct Location {
    int fd;
    const char *file;
};

struct timespec timespec_of(const struct statx_timestamp &t) {
    return {t.tv_sec, static_cast<long>(t.tv_nsec)};
}

// What fstatat(FD, FILE, ST, FLAGS) does, and the birth time into *BTIME
// (left unknown when the file system does not tell it).
int fstatat_with_birth_time(int fd, const char *file, struct stat *st, int flags,
                            struct timespec *btime) {
    struct statx sx;
    if (statx(fd, file, flags, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) {
        if (errno != ENOSYS) return -1;
        return fstatat(fd, file, st, flags);
    }
    *st = {};
    st->st_dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    st->st_ino = sx.stx_ino;
    st->st_mode = sx.stx_mode;
    st->st_nlink = sx.stx_nlink;
    st->st_uid = sx.stx_uid;
    st->st_gid = sx.stx_gid;
    st->st_rdev = makedev(sx.stx_rdev_major, sx.stx_rdev_minor);
    st->st_size = static_cast<off_t>(sx.stx_size);
    st->st_blksize = static_cast<blksize_t>(sx.stx_blksize);
    st->st_blocks = static_cast<blkcnt_t>(sx.stx_blocks);
    st->st_atim = timespec_of(sx.stx_atime);
    st->st_mtim = timespec_of(sx.stx_mtime);
    st->st_ctim = timespec_of(sx.stx_ctime);
    if (sx.stx_mask & STATX_BTIME) *btime = timespec_of(sx.stx_btime);
    return 0;
}

int stat_at(const Examination_plan &plan, const Location &at, struct stat *st, int flags,
            struct timespec *btime) {
    return plan.birth_time ? fstatat_with_birth_time(at.fd, at.file, st, flags, btime)
                           : fstatat(at.fd, at.file, st, flags);
}

int fetch_status(const Examination_plan &plan, const Location &at, bool command_line_arg,
                 struct stat *st, struct timespec *btime) {
    const auto follow = [&] { return stat_at(plan, at, st, 0, btime); };
    const auto no_follow = [&] { return stat_at(plan, at, st, AT_SYMLINK_NOFOLLOW, btime); };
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

// Whether this worker, having moved into a directory to examine its
// entries, could not move back: paths from the working directory are then
// not found from it.
bool &working_directory_lost() {
    thread_local bool lost = false;
    return lost;
}

// The path to ask about an entry's ACL where the system cannot ask relative
// to its directory: PATH itself unless it is too long to resolve or this
// worker's working directory is lost, then a path through the open
// directory, built in SPARE.
const char *acl_query_path(const Location &at, const char *path, std::string &spare) {
    if (at.fd == AT_FDCWD || (strlen(path) < PATH_MAX && !working_directory_lost())) return path;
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

}  // namespace

// An entry's extended attributes: their names, each NUL-terminated, in
// byte order, and the sizes of their values.
struct Found_xattrs {
    std::vector<char> names;
    std::vector<std::size_t> sizes;
};

// What the system calls tell of one entry, gathered apart from the table
// so that many entries can be examined at once, then taken in by finish().
struct Probe {
    int status_errno = 0;   // why the status could not be fetched; 0 when it was
    std::uint8_t icon = 0;  // the icon chosen, when the plan asks for it
    struct stat st;
    int acl = 0;  // file_has_acl's answer (long format)
    int acl_errno = 0;
    bool link_read = false;  // the link's target was asked for
    char *target = nullptr;  // the target, malloc'd, or null with target_errno
    int target_errno = 0;
    bool target_ok = false;  // the target could be examined
    mode_t target_mode = 0;
    struct timespec btime = {0, -1};  // the birth time, when asked; tv_nsec -1: unknown
    Found_xattrs *xattrs = nullptr;   // when the entry has some
    int xattr_errno = 0;              // why they could not be read
    Total_walk *walk = nullptr;       // what was found below a directory, when walked
};

namespace {

// The attribute queries of the entry at AT (JOINED being its path), of a
// link itself when LINK: relative to its directory where the kernel can.
class Xattr_query {
  public:
    Xattr_query(const Location &at, Joined_name &joined, bool link)
        : at_(at), joined_(joined), link_(link) {}

    ssize_t list(char *names, std::size_t size) {
        ssize_t n;
        if (listxattr_at(at_.fd, at_.file, names, size, link_, n)) return n;
        return link_ ? llistxattr(path(), names, size) : listxattr(path(), names, size);
    }
    ssize_t size(const char *name) {
        ssize_t n;
        if (getxattr_size_at(at_.fd, at_.file, name, link_, n)) return n;
        return link_ ? lgetxattr(path(), name, nullptr, 0) : getxattr(path(), name, nullptr, 0);
    }

  private:
    const char *path() {
        if (at_.fd == AT_FDCWD) return at_.file;
        if (!path_) path_ = acl_query_path(at_, joined_.get(), spare_);
        return path_;
    }

    const Location &at_;
    Joined_name &joined_;
    const bool link_;
    const char *path_ = nullptr;
    std::string spare_;
};

// The extended attributes of the entry at AT (JOINED being its path), of
// the link itself when its status is the link's, into P; none where the
// file system has none. True when their list was read and names no access
// list, so that the entry has no ACL to ask about.
bool query_xattrs(const Location &at, Joined_name &joined, Probe &p) {
    Xattr_query q(at, joined, S_ISLNK(p.st.st_mode));
    std::vector<char> list;
    ssize_t n;
    for (;;) {
        n = q.list(nullptr, 0);
        if (n <= 0) break;
        list.resize(static_cast<std::size_t>(n));
        n = q.list(list.data(), list.size());
        // The list grew since its size was asked: ask again.
        if (n >= 0 || errno != ERANGE) break;
    }
    if (n < 0) {
        if (!errno_unsupported(errno)) p.xattr_errno = errno;
        return false;
    }
    list.resize(static_cast<std::size_t>(n));
    // The names in byte order, without the access lists, which the ACL
    // marker shows.
    std::vector<std::string_view> names;
    bool access_lists = false;
    for (std::size_t i = 0; i < list.size();) {
        const std::string_view name(list.data() + i);
        i += name.size() + 1;
        if (name != "system.posix_acl_access" && name != "system.posix_acl_default")
            names.push_back(name);
        else
            access_lists = true;
    }
    if (names.empty()) return !access_lists;
    std::sort(names.begin(), names.end());
    auto found = std::make_unique<Found_xattrs>();
    for (const std::string_view name : names) {
        const ssize_t size = q.size(name.data());
        if (size < 0) {
            p.xattr_errno = errno;
            return false;
        }
        found->names.insert(found->names.end(), name.begin(), name.end());
        found->names.push_back('\0');
        found->sizes.push_back(static_cast<std::size_t>(size));
    }
    p.xattrs = found.release();
    return !access_lists;
}

// The size and blocks of P's directory at AT (JOINED being its path) and
// of all below it, into its status: as kept from an earlier walk, or walked.
void total_below(const Examination_plan &plan, const Location &at, Joined_name &joined, Probe &p) {
    std::uintmax_t size, blocks;
    if (!plan.keep_totals || !find_total(p.st.st_dev, p.st.st_ino, &size, &blocks)) {
        p.walk = new Total_walk;
        if (!walk_total(at.fd, at.file, p.st, joined.get(), plan.keep_totals, *p.walk)) {
            delete p.walk;
            p.walk = nullptr;
            return;
        }
        size = p.walk->size;
        blocks = p.walk->blocks;
    }
    constexpr auto most = static_cast<std::uintmax_t>(std::numeric_limits<off_t>::max());
    p.st.st_size = static_cast<off_t>(std::min(size, most));
    p.st.st_blocks = static_cast<blkcnt_t>(std::min(blocks, most));
}

// The system calls PLAN asks for of one entry at AT (JOINED being its
// path): its status, its ACL, its link target and the target's status.
void make_calls(const Examination_plan &plan, const Location &at, Joined_name &joined,
                bool command_line_arg, Probe &p) {
    if (fetch_status(plan, at, command_line_arg, &p.st, &p.btime) != 0) {
        p.status_errno = errno;
        return;
    }
    // A list of attributes that names no access list answers the ACL
    // query too: the entry has none.
    const bool no_acl = plan.xattrs && query_xattrs(at, joined, p);
    if (plan.acl && !no_acl) {
        // The path is joined only where the query cannot be made relative
        // to the directory.
        struct Path {
            const Location &at;
            Joined_name &joined;
            std::string spare;
        } path{at, joined, {}};
        const auto path_of = [](void *arg) {
            Path &q = *static_cast<Path *>(arg);
            return acl_query_path(q.at, q.joined.get(), q.spare);
        };
        p.acl = file_has_acl_cache(at.fd == AT_FDCWD ? -1 : at.fd, at.file, path_of, &path, p.st);
        p.acl_errno = errno;
    }
    // A command-line directory is listed, not shown as an entry, unless -d.
    if (plan.total_size && S_ISDIR(p.st.st_mode) && (!command_line_arg || settings.immediate_dirs))
        total_below(plan, at, joined, p);
    if (!S_ISLNK(p.st.st_mode) || !plan.link_target) return;

    p.link_read = true;
    p.target = areadlinkat_with_size(at.fd, at.file, static_cast<std::size_t>(p.st.st_size));
    if (!p.target) {
        p.target_errno = errno;
        return;
    }
    if (!plan.target_status) return;
    // A relative target of a directory entry is relative to that directory.
    struct stat linkstats;
    int examined;
    if (at.fd != AT_FDCWD && p.target[0] != '/') {
        examined = fstatat(at.fd, p.target, &linkstats, 0);
    } else {
        char *linkpath = make_link_name(joined.get(), p.target);
        examined = stat(linkpath, &linkstats);
        free(linkpath);
    }
    if (examined == 0) {
        p.target_ok = true;
        p.target_mode = linkstats.st_mode;
    }
}

// Examines the entry NAME at AT (JOINED being its path) as PLAN asks, into
// P: the system calls, and what is chosen from what they found.
void probe(const Examination_plan &plan, const char *name, const Location &at, Joined_name &joined,
           bool command_line_arg, Probe &p) {
    make_calls(plan, at, joined, command_line_arg, p);
    if (plan.icon && !p.status_errno) p.icon = chosen_icon(name, p.st, p.target_ok);
}

// The status record of ST, in TABLE's arena.
file_status *keep_status(Entry_table &table, const struct stat &st) {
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
    // The extras follow the record where it has them.
    const bool extras = file_status::extras_for(st.st_mode);
    // Every field is written below: nothing is cleared first.
    Extended_status *x = nullptr;
    file_status *c;
    if (extras) {
        x = new (table.statuses.allocate(sizeof(Extended_status), alignof(Extended_status)))
            Extended_status;
        c = &x->status;
    } else {
        c = new (table.statuses.allocate(sizeof(file_status), alignof(file_status))) file_status;
    }
    c->stamp_sec = stamp.tv_sec;
    c->stamp_nsec = static_cast<std::int32_t>(stamp.tv_nsec);
    c->st_mode = st.st_mode;
    c->st_uid = st.st_uid;
    c->st_gid = st.st_gid;
    c->st_size = st.st_size;
    // Both fit: the kernel's link counts and device numbers are 32 bits.
    c->st_nlink = static_cast<std::uint32_t>(st.st_nlink);
    if (x)
        x->extras = {
            st.st_ino, st.st_blocks, nullptr, nullptr, static_cast<std::uint32_t>(st.st_rdev), 0};
    return c;
}

// Whether recursion lists the directory where PROBLEM was met, below a
// directory DEPTH levels below its operand, and so reports it itself:
// every name on the way there is one the listing shows and descends into,
// within the depth a tree is drawn to.
bool listed_by_recursion(const Total_problem &problem, std::size_t depth) {
    if (!settings.recursive || settings.immediate_dirs) return false;
    std::string below = problem.path.substr(problem.below);
    std::size_t levels = 0;
    char *rest;
    for (char *name = strtok_r(below.data(), "/", &rest); name;
         name = strtok_r(nullptr, "/", &rest), levels++)
        if (file_ignored(name) || (name[0] == '.' && (!name[1] || (name[1] == '.' && !name[2]))))
            return false;
    // A directory that cannot be opened or read is met when it is to be
    // listed; an entry that cannot be examined, when its directory is.
    return lists_entries_at(depth + levels - (problem.kind == Total_problem::cannot_access));
}

// Reports what could not be examined below a directory whose total WALK
// found, as the listing of each would have, unless recursion lists that
// place and reports it then; keeps the totals found, for later listings,
// ST being the directory's status, DEPTH that of the directory listed.
void report_walk(const Total_walk &walk, const struct stat &st, std::size_t depth) {
    for (const Total_problem &problem : walk.problems) {
        if (listed_by_recursion(problem, depth)) continue;
        errno = problem.err;
        const char *message =
            problem.kind == Total_problem::cannot_open     ? "cannot open directory %s"
            : problem.kind == Total_problem::cannot_access ? "cannot access %s"
                                                           : "reading directory %s";
        file_failure(false, translate(message), problem.path.c_str());
    }
    if (!examination_plan().keep_totals) return;
    for (const Directory_total &total : walk.below)
        keep_total(total);
    keep_total({st.st_dev, st.st_ino, walk.size, walk.blocks});
}

// The extended attributes P found, in TABLE's arenas.
const Xattr_list *keep_xattrs(Entry_table &table, const Probe &p) {
    const std::size_t n = p.xattrs->sizes.size();
    auto *items = static_cast<Xattr *>(table.statuses.allocate(n * sizeof(Xattr), alignof(Xattr)));
    const char *name = p.xattrs->names.data();
    for (std::size_t i = 0; i < n; i++) {
        items[i] = {table.names.copy(name), p.xattrs->sizes[i]};
        name += strlen(name) + 1;
    }
    Xattr_list *list = table.statuses.make<Xattr_list>();
    *list = {n, items};
    return list;
}

// F's slot of the time stamps the table keeps, when it keeps them.
Status_times *times_slot(Entry_table &table, const fileinfo *f) {
    if (table.times.empty()) return nullptr;
    return &table.times[static_cast<std::size_t>(f - table.cwd_file.data())];
}

// Takes what P found into F (an entry of TABLE, or TIMES's owner), reporting
// what went wrong, in the order the calls were made; adds F's blocks to
// *BLOCKS. False when the status could not be fetched.
bool finish_entry(Entry_table &table, const Examination_plan &plan, fileinfo *f,
                  Status_times *times, Probe &p, Joined_name &joined, bool command_line_arg,
                  std::size_t depth, std::uintmax_t *blocks) {
    if (p.status_errno) {
        if (times) times->status_errno = p.status_errno;
        errno = p.status_errno;
        file_failure(command_line_arg, translate("cannot access %s"), joined.get());
        return false;
    }
    f->stat_ok = true;
    file_status *status = keep_status(table, p.st);
    f->stat = status;
    if (times) *times = {p.st.st_atim, p.st.st_mtim, p.st.st_ctim, p.btime, 0};
    *blocks += static_cast<std::uintmax_t>(p.st.st_blocks);

    if (plan.acl) {
        f->acl_type = p.acl > 0 ? Acl_type::ACL_T_YES : Acl_type::ACL_T_NONE;
        table.widths.any_has_acl |= f->acl_type != Acl_type::ACL_T_NONE;
        if (p.acl < 0) {
            flush_stdout();
            error(0, p.acl_errno, "%s", quotearg_colon(joined.get()));
        }
    }

    if (p.walk) {
        report_walk(*p.walk, p.st, depth);
        delete p.walk;
        p.walk = nullptr;
    }

    if (plan.xattrs) {
        if (p.xattr_errno) {
            errno = p.xattr_errno;
            file_failure(false, translate("cannot read extended attributes of %s"), joined.get());
        } else if (Status_extras *e = status->extras(); p.xattrs && e) {
            // Every record has its extras when attributes are asked for.
            e->xattrs = keep_xattrs(table, p);
            table.widths.any_has_xattrs = true;
        }
        delete p.xattrs;
        p.xattrs = nullptr;
    }

    if (p.link_read) {
        if (!p.target) {
            errno = p.target_errno;
            file_failure(command_line_arg, translate("cannot read symbolic link %s"), joined.get());
        } else {
            // A link's record has its extras.
            Status_extras *e = status->extras();
            if (e) e->linkname = table.names.copy(p.target);
            free(p.target);
            p.target = nullptr;
            if (p.target_ok) {
                f->linkok = true;
                // A command-line link to a directory is listed as the
                // directory where its target's mode is not shown.
                if (e && (!command_line_arg || plan.target_mode_of_operand_links ||
                          !S_ISDIR(p.target_mode)))
                    e->linkmode = p.target_mode;
            }
        }
    }

    const mode_t mode = p.st.st_mode;
    if (S_ISLNK(mode))
        f->filetype = symbolic_link;
    else if (S_ISDIR(mode))
        f->filetype = command_line_arg && !settings.immediate_dirs ? arg_directory : directory;
    else
        f->filetype = normal;
    f->icon = p.icon;

    widen_columns(table.widths, table.id_names, *f->stat);
    return true;
}

// Where the entry NAME of DIRNAME is examined: relative to the directory
// open on DIR_FD for a directory's entry, else by its path.
Location location_of(int dir_fd, const char *name, const char *dirname, Joined_name &joined) {
    const bool in_dir = dirname[0] != '\0' && name[0] != '/' && dir_fd >= 0;
    return in_dir ? Location{dir_fd, name} : Location{AT_FDCWD, joined.get()};
}

// Appends F, its name copied after its index, to the table; returns its slot.
fileinfo *append(Entry_table &table, fileinfo f, const char *name) {
    const std::size_t len = strlen(name);
    const auto index = static_cast<std::uint32_t>(table.cwd_file.size());
    char *p = static_cast<char *>(table.names.allocate(sizeof index + len + 1, 1));
    memcpy(p, &index, sizeof index);
    f.name = static_cast<char *>(memcpy(p + sizeof index, name, len + 1));
    table.cwd_file.push_back(f);
    if (table.keeps_times) table.times.emplace_back();
    table.cwd_n_used++;
    return &table.cwd_file.back();
}

// Removes the command-line entries that could not be examined (their name
// cleared) and numbers the others afresh.
void drop_unlisted(Entry_table &table) {
    std::size_t j = 0;
    for (std::size_t i = 0; i < table.cwd_file.size(); i++) {
        fileinfo f = table.cwd_file[i];
        if (!f.name) continue;
        const auto index = static_cast<std::uint32_t>(j);
        memcpy(f.name - sizeof index, &index, sizeof index);
        if (table.keeps_times) table.times[j] = table.times[i];
        table.cwd_file[j++] = f;
    }
    table.cwd_file.resize(j);
    if (table.keeps_times) table.times.resize(j);
    table.cwd_n_used = j;
}

// A fresh entry of TYPE, without status.
fileinfo unexamined(Filetype type) {
    fileinfo f{};
    f.stat = &no_status.status;
    f.filetype = type;
    return f;
}

// Takes what P found into the entry F of TABLE, found in DIRNAME; false
// when its status could not be fetched.
bool take_in_entry(Entry_table &table, const Examination_plan &plan, fileinfo *f, Probe &p,
                   const char *dirname, bool command_line_arg, std::size_t depth,
                   std::uintmax_t *blocks) {
    Joined_name joined(dirname, f->name);
    return finish_entry(table, plan, f, times_slot(table, f), p, joined, command_line_arg, depth,
                        blocks);
}

// The working directory a worker moves back to; -1 when it cannot be
// opened, and the workers stay where they are.
int home_directory() {
    static const int fd = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    return fd;
}

// A worker's own working directory, moved into the directory open on FD
// for one task that examines its entries, and back: a thread that shares
// the descriptor table takes a reference on the open directory for every
// call made relative to it, and threads taking them in turn wait on each
// other (vek -l of 100,000 files on two processors: 19 ms more processor
// time), while a name looked up from a working directory needs none. The
// main thread, from whose working directory the paths are given, stays
// where it is, and so does a worker that could not get one of its own.
class In_directory {
  public:
    explicit In_directory(int fd) {
        if (fd < 0 || !own_working_directory()) return;
        entered_ = fchdir(fd) == 0;
    }
    ~In_directory() {
        // Back where it was; if it cannot be, never again away from it.
        if (entered_ && fchdir(home_directory()) != 0) working_directory_lost() = true;
    }
    In_directory(const In_directory &) = delete;
    In_directory &operator=(const In_directory &) = delete;
    bool entered() const { return entered_; }

  private:
    static bool own_working_directory() {
        thread_local const bool own = gettid() != getpid() && home_directory() >= 0 &&
                                      unshare(CLONE_FS) == 0 && fchdir(home_directory()) == 0;
        return own && !working_directory_lost();
    }
    bool entered_ = false;
};

// The task probing the N entries NAMES[I] of DIRNAME into PROBES[I],
// TASK_SIZE entries a task; from within the directory, on a worker that
// can move there, when ENTER.
Worker_pool::Task probe_task(const Examination_plan &plan, const char *const *names, std::size_t n,
                             const char *dirname, int dir_fd, bool command_line_arg, Probe *probes,
                             std::size_t task_size, bool enter) {
    return [=, &plan](std::size_t task) {
        const std::size_t end = std::min(n, (task + 1) * task_size);
        const In_directory here(enter ? dir_fd : -1);
        // From within the directory, a name is a path from the working one.
        const char *from = here.entered() ? "" : dirname;
        for (std::size_t i = task * task_size; i < end; i++) {
            Joined_name joined(from, names[i]);
            // Made here, in the worker's cache, its status left to the call.
            Probe &p = *new (probes + i) Probe;
            probe(plan, names[i], location_of(dir_fd, names[i], from, joined), joined,
                  command_line_arg, p);
        }
    };
}

std::size_t tasks_for(std::size_t n, std::size_t task_size) {
    return (n + task_size - 1) / task_size;
}

// The number of entries, of N probed in tasks of TASK_SIZE, that come
// before the first task that failed in OUTCOME.
std::size_t probed_before(const Worker_pool::Outcome &outcome, std::size_t n,
                          std::size_t task_size) {
    return outcome.ok() ? n : std::min(n, outcome.failed_task * task_size);
}

// Room for probes, which the tasks make in it as they fill them: the
// status, most of a probe, is written by the call that fetches it.
class Probe_room {
  public:
    Probe *get(std::size_t n) {
        if (n > size_) {
            room_.reset();
            room_.reset(static_cast<Probe *>(::operator new(n * sizeof(Probe))));
            size_ = n;
        }
        return room_.get();
    }

  private:
    struct Free {
        void operator()(Probe *p) const { ::operator delete(p); }
    };
    std::unique_ptr<Probe, Free> room_;
    std::size_t size_ = 0;
};

}  // namespace

// Entries whose system calls run on the worker threads while the directory
// is still being read, and what those calls found; kept for the next
// batch once taken in, so that its memory is not asked for again.
struct Examination {
    std::vector<std::uint32_t> indexes;  // in the table
    std::vector<const char *> names;
    Probe_room room;
    Probe *probes = nullptr;  // in room
    std::size_t task_size = 0;
};

namespace {

static_assert(std::is_trivially_destructible_v<Probe>);

// The names of the entries at INDEXES of TABLE into E, and room for as
// many probes.
void prepare_probes(const Entry_table &table, const std::uint32_t *indexes, std::size_t n,
                    Examination &e) {
    e.names.resize(n);
    for (std::size_t i = 0; i < n; i++)
        e.names[i] = table.cwd_file[indexes[i]].name;
    e.probes = e.room.get(n);
}

}  // namespace

Directory_scan::Directory_scan(Entry_table &table, const Examination_plan &plan, int dir_fd,
                               const char *dirname, bool command_line_arg, std::size_t depth)
    : table_(table),
      plan_(plan),
      dir_fd_(dir_fd),
      dirname_(dirname),
      command_line_arg_(command_line_arg),
      depth_(depth) {}

bool Directory_scan::waits() {
    if (!waits_known_) {
        waits_known_ = true;
        waits_ = settings.queries_in_flight > 1 && dir_fd_ >= 0 && slow_file_system(dir_fd_);
    }
    return waits_;
}

unsigned Directory_scan::width() {
    return waits() ? settings.queries_in_flight : 0;
}

std::size_t Directory_scan::batch() {
    return settings.threads > 1 ? tuning::examine_while_reading : tuning::examined_alone;
}

bool Directory_scan::worth_entering() {
    // Not for a walk below a directory, whose reports name the paths it
    // found, nor for queries in flight one an entry. Nor under recursion,
    // whose jobs open paths from the working directory: a worker that could
    // not move back would find them from the wrong place. The way back is
    // opened here, on the main thread, before any worker needs it.
    return dir_fd_ >= 0 && !dirname_.empty() && !plan_.total_size && !settings.recursive &&
           !waits() && home_directory() >= 0;
}

std::size_t Directory_scan::task_size() {
    // Queries that wait are in flight one an entry, and so are the walks
    // below directories, which may each take long.
    return waits() || plan_.total_size ? 1 : tuning::probe_task_size;
}

Directory_scan::~Directory_scan() {
    // The workers write into the examination until it is waited for; what
    // they found is dropped with the scan.
    if (in_flight_) static_cast<void>(workers().wait());
}

void Directory_scan::add(const char *name, Filetype type) {
    const bool needed = needs_status(plan_, type, command_line_arg_);
    if (needed) pending_.push_back(static_cast<std::uint32_t>(table_.cwd_file.size()));
    append(table_, unexamined(type), name);
    if (needed && pending_.size() >= batch() && settings.queries_in_flight > 1) send_to_workers();
}

std::unique_ptr<Examination> Directory_scan::landed(std::size_t &probed) {
    if (!in_flight_) return nullptr;
    const Worker_pool::Outcome outcome = workers().wait();
    std::unique_ptr<Examination> sent = std::move(in_flight_);
    probed = probed_before(outcome, sent->indexes.size(), sent->task_size);
    if (!outcome.ok()) {
        // The entries before the task that ran out of memory are reported first.
        take_in(sent->indexes.data(), sent->probes, probed);
        xalloc_die();
    }
    return sent;
}

void Directory_scan::take_in_landed(std::unique_ptr<Examination> sent, std::size_t probed) {
    if (!sent) return;
    take_in(sent->indexes.data(), sent->probes, probed);
    spare_ = std::move(sent);
}

void Directory_scan::take_in_flight() {
    std::size_t probed = 0;
    std::unique_ptr<Examination> sent = landed(probed);
    take_in_landed(std::move(sent), probed);
}

Examination &Directory_scan::spare() {
    if (!spare_) spare_ = std::make_unique<Examination>();
    return *spare_;
}

void Directory_scan::send_to_workers() {
    // The batch before is waited for, and taken in while this one is
    // examined: the workers need not wait for the main thread. Not where
    // directories are walked: the totals found are kept as they are taken
    // in, and the walks look them up.
    if (plan_.total_size) take_in_flight();
    std::size_t probed = 0;
    std::unique_ptr<Examination> before = landed(probed);
    spare();
    std::unique_ptr<Examination> sent = std::move(spare_);
    sent->indexes.swap(pending_);
    pending_.clear();
    sent->task_size = task_size();
    prepare_probes(table_, sent->indexes.data(), sent->indexes.size(), *sent);
    const std::size_t n = sent->names.size();
    workers().start(tasks_for(n, sent->task_size),
                    probe_task(plan_, sent->names.data(), n, dirname_.c_str(), dir_fd_,
                               command_line_arg_, sent->probes, sent->task_size, worth_entering()),
                    width());
    in_flight_ = std::move(sent);
    take_in_landed(std::move(before), probed);
}

void Directory_scan::take_in(const std::uint32_t *indexes, Probe *probes, std::size_t n) {
    for (std::size_t i = 0; i < n; i++) {
        fileinfo *f = &table_.cwd_file[indexes[i]];
        if (take_in_entry(table_, plan_, f, probes[i], dirname_.c_str(), command_line_arg_, depth_,
                          &blocks_))
            continue;
        if (command_line_arg_) {
            f->name = nullptr;  // not listed
            dropped_ = true;
        } else {
            widen_columns_for_unknown(table_.widths);
        }
    }
}

std::size_t Directory_scan::probe_part(const char *const *names, Probe *probes, std::size_t n,
                                       bool shared) {
    const std::size_t size = shared ? task_size() : tuning::probe_task_size;
    const Worker_pool::Task task =
        probe_task(plan_, names, n, dirname_.c_str(), dir_fd_, command_line_arg_, probes, size,
                   shared && worth_entering());
    const std::size_t tasks = tasks_for(n, size);
    const Worker_pool::Outcome outcome =
        shared ? workers().run(tasks, task, width()) : Worker_pool::run_here(tasks, task);
    return probed_before(outcome, n, size);
}

std::uintmax_t Directory_scan::finish() {
    take_in_flight();
    const std::size_t n = pending_.size();
    // Where the queries wait, any two are worth having in flight at once.
    bool shared =
        n >= tuning::parallel_status_threshold || (n > 1 && (waits() || plan_.total_size));
    // A part at a time, so that what is found takes little memory.
    Examination &e = spare();
    const std::vector<const char *> &names = e.names;
    const std::size_t most = batch();
    for (std::size_t start = 0; start < n; start += most) {
        const std::size_t part = std::min(most, n - start);
        const std::uint32_t *indexes = pending_.data() + start;
        prepare_probes(table_, indexes, part, e);
        Probe *const probes = e.probes;
        std::size_t probed = 0;
        bool failed = false;
        // Queries made one after the other on a file system of no known
        // type are timed at first: when they turn out to wait (a network
        // or a slow disk), the rest are kept in flight at once.
        const std::size_t gauged = tuning::gauged_queries;
        if (!shared && part > gauged && settings.queries_in_flight > 1) {
            const Wait_gauge gauge;
            probed = probe_part(names.data(), probes, gauged, false);
            failed = probed != gauged;
            if (!failed && batch_waited(gauge.sample(), gauged)) shared = waits_ = true;
        }
        if (!failed)
            probed += probe_part(names.data() + probed, probes + probed, part - probed, shared);
        // The entries before a task that ran out of memory are reported first.
        take_in(indexes, probes, probed);
        if (probed != part) xalloc_die();
    }
    pending_.clear();
    if (dropped_) drop_unlisted(table_);
    dropped_ = false;
    const std::uintmax_t blocks = blocks_;
    blocks_ = 0;
    return blocks;
}

Examined_entries::Examined_entries() = default;

Examined_entries::~Examined_entries() {
    for (Probe &p : probes_) {
        free(p.target);
        delete p.xattrs;
        delete p.walk;
    }
}

void Examined_entries::add(const char *name, Filetype type) {
    items_.push_back({names_.copy(name), type, nullptr});
}

void Examined_entries::examine(const Examination_plan &plan, int dir_fd, const char *dirname) {
    probes_.reserve(items_.size());  // never moved: the items point into it
    for (Item &item : items_) {
        if (!needs_status(plan, item.type, false)) continue;
        item.probe = &probes_.emplace_back();
        Joined_name joined(dirname, item.name);
        probe(plan, item.name, location_of(dir_fd, item.name, dirname, joined), joined, false,
              *item.probe);
    }
}

void Examined_entries::order_by_name_bytes(bool reverse) {
    if (!probes_.empty()) return;
    std::stable_sort(items_.begin(), items_.end(), [reverse](const Item &a, const Item &b) {
        const int c = strcmp(a.name, b.name);
        return reverse ? c > 0 : c < 0;
    });
}

std::uintmax_t Directory_scan::add_examined(Examined_entries &entries, std::size_t i) {
    const Examined_entries::Item &item = entries.items_[i];
    fileinfo *f = append(table_, unexamined(item.type), item.name);
    std::uintmax_t blocks = 0;
    if (item.probe &&
        !take_in_entry(table_, plan_, f, *item.probe, dirname_.c_str(), false, depth_, &blocks))
        widen_columns_for_unknown(table_.widths);
    return blocks;
}

}  // namespace vek
