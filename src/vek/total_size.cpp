#include "total_size.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "xalloc_die.h"

namespace vek {

namespace {

// A file of several names, counted once however many of them are met.
struct Linked {
    dev_t dev;
    ino_t ino;
    std::uintmax_t size;
    std::uintmax_t blocks;
};

// What a directory and what lies below it hold: the files of one name
// summed, the others kept apart until they are counted once.
struct Sum {
    std::uintmax_t size = 0;
    std::uintmax_t blocks = 0;
    std::vector<Linked> linked;

    void add(const struct stat &st) {
        size += static_cast<std::uintmax_t>(st.st_size);
        blocks += static_cast<std::uintmax_t>(st.st_blocks);
    }
    // Drops the names counted twice; returns the total.
    std::pair<std::uintmax_t, std::uintmax_t> settle() {
        std::sort(linked.begin(), linked.end(), [](const Linked &a, const Linked &b) {
            return a.dev != b.dev ? a.dev < b.dev : a.ino < b.ino;
        });
        linked.erase(std::unique(linked.begin(), linked.end(),
                                 [](const Linked &a, const Linked &b) {
                                     return a.dev == b.dev && a.ino == b.ino;
                                 }),
                     linked.end());
        std::pair<std::uintmax_t, std::uintmax_t> total{size, blocks};
        for (const Linked &l : linked) {
            total.first += l.size;
            total.second += l.blocks;
        }
        return total;
    }
};

// PATH with NAME appended, as the listing joins a directory and its entry.
void join(std::string &path, const char *name) {
    if (path.empty() || path.back() != '/') path += '/';
    path += name;
}

// A walk below one directory, depth first without recursion, so that no
// depth of tree outgrows a thread's stack: each directory open on the way
// down is a frame, its entries examined as it is entered and its
// subdirectories entered one after another.
class Walker {
  public:
    Walker(bool keep_below, Total_walk &walk, std::size_t below)
        : keep_below_(keep_below), walk_(walk), below_(below) {}

    // A directory that could not be opened for lack of memory is no part
    // of the tree left out: the run ends there, as any allocation's would.
    void problem(Total_problem::Kind kind, int err, const std::string &path) {
        if (err == ENOMEM) xalloc_die();
        walk_.problems.push_back({kind, err, path, below_});
    }

    // Adds what lies in the directory DIRP, named PATH, of status ST, to
    // SUM; closes DIRP.
    void walk(DIR *dirp, const struct stat &st, std::string &path, Sum &sum);

  private:
    struct Subdirectory {
        std::string name;
        struct stat st;
    };
    struct Frame {
        DIR *dirp;
        std::pair<dev_t, ino_t> id;
        std::size_t path_len;  // of the directory's own path
        Sum sum;
        std::vector<Subdirectory> subdirectories;
        std::size_t next = 0;  // the next subdirectory to enter
    };

    // Reads the entries of the directory of F, named PATH, adding the files
    // to its sum and keeping the subdirectories for later.
    void read_entries(Frame &f, std::string &path);

    const bool keep_below_;
    Total_walk &walk_;
    const std::size_t below_;
    std::vector<Frame> frames_;
};

void Walker::read_entries(Frame &f, std::string &path) {
    const int fd = dirfd(f.dirp);
    for (;;) {
        errno = 0;
        const dirent *e = readdir(f.dirp);
        if (!e) {
            if (errno == 0) break;
            problem(Total_problem::cannot_read, errno, path);
            if (errno != EOVERFLOW) break;
            continue;
        }
        const char *name = e->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
        struct stat st;
        if (fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            const int err = errno;
            join(path, name);
            problem(Total_problem::cannot_access, err, path);
            path.resize(f.path_len);
            continue;
        }
        if (S_ISDIR(st.st_mode))
            f.subdirectories.push_back({name, st});
        else if (st.st_nlink > 1)
            f.sum.linked.push_back({st.st_dev, st.st_ino, static_cast<std::uintmax_t>(st.st_size),
                                    static_cast<std::uintmax_t>(st.st_blocks)});
        else
            f.sum.add(st);
    }
}

void Walker::walk(DIR *dirp, const struct stat &st, std::string &path, Sum &sum) {
    frames_.push_back({dirp, {st.st_dev, st.st_ino}, path.size(), std::move(sum), {}});
    read_entries(frames_.back(), path);
    while (!frames_.empty()) {
        Frame &f = frames_.back();
        if (f.next < f.subdirectories.size()) {
            const Subdirectory &d = f.subdirectories[f.next++];
            const std::pair<dev_t, ino_t> id{d.st.st_dev, d.st.st_ino};
            // A directory that contains itself (through a bind mount) is
            // counted once.
            if (std::any_of(frames_.begin(), frames_.end(),
                            [&](const Frame &a) { return a.id == id; }))
                continue;
            Sum below;
            below.add(d.st);
            path.resize(f.path_len);
            join(path, d.name.c_str());
            const int fd = openat(dirfd(f.dirp), d.name.c_str(),
                                  O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            DIR *sub = fd < 0 ? nullptr : fdopendir(fd);
            if (sub) {
                frames_.push_back({sub, id, path.size(), std::move(below), {}});
                read_entries(frames_.back(), path);
                continue;
            }
            problem(Total_problem::cannot_open, errno, path);
            if (fd >= 0) close(fd);
            // Counted as a directory with nothing in it.
            frames_.push_back({nullptr, id, path.size(), std::move(below), {}});
            continue;
        }
        // F is done: its sum goes to the directory above.
        if (f.dirp) closedir(f.dirp);
        Sum done = std::move(f.sum);
        const std::pair<dev_t, ino_t> id = f.id;
        frames_.pop_back();
        if (frames_.empty()) {
            sum = std::move(done);
            break;
        }
        if (keep_below_) {
            const auto total = done.settle();
            walk_.below.push_back({id.first, id.second, total.first, total.second});
        }
        Sum &above = frames_.back().sum;
        above.size += done.size;
        above.blocks += done.blocks;
        above.linked.insert(above.linked.end(), done.linked.begin(), done.linked.end());
    }
}

struct Dev_ino_hash {
    std::size_t operator()(const std::pair<dev_t, ino_t> &id) const {
        return std::hash<ino_t>()(id.second) ^ (std::hash<dev_t>()(id.first) << 1);
    }
};

// The totals kept: made before main, so no job meets it half made, and
// written only while no job reads it.
std::unordered_map<std::pair<dev_t, ino_t>, std::pair<std::uintmax_t, std::uintmax_t>, Dev_ino_hash>
    kept;

}  // namespace

bool walk_total(int dir_fd, const char *at, const struct stat &st, const char *path,
                bool keep_below, Total_walk &walk) {
    const int fd = openat(dir_fd, at, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    Sum sum;
    sum.add(st);
    std::string name = path;
    const std::size_t slash = name.find_last_of('/');
    Walker walker(keep_below, walk, slash == std::string::npos ? 0 : slash + 1);
    if (fd < 0) {
        walker.problem(Total_problem::cannot_open, errno, name);
    } else {
        struct stat opened;
        if (fstat(fd, &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino) {
            close(fd);
            return false;
        }
        DIR *dirp = fdopendir(fd);
        if (!dirp) {
            walker.problem(Total_problem::cannot_open, errno, name);
            close(fd);
        } else {
            walker.walk(dirp, st, name, sum);
        }
    }
    const auto total = sum.settle();
    walk.size = total.first;
    walk.blocks = total.second;
    return true;
}

bool find_total(dev_t dev, ino_t ino, std::uintmax_t *size, std::uintmax_t *blocks) {
    const auto it = kept.find({dev, ino});
    if (it == kept.end()) return false;
    *size = it->second.first;
    *blocks = it->second.second;
    return true;
}

void keep_total(const Directory_total &total) {
    kept.emplace(std::pair<dev_t, ino_t>{total.dev, total.ino},
                 std::pair<std::uintmax_t, std::uintmax_t>{total.size, total.blocks});
}

}  // namespace vek
