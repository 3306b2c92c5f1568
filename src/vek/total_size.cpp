#include "total_size.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <utility>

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

class Walker {
  public:
    Walker(bool keep_below, Total_walk &walk) : keep_below_(keep_below), walk_(walk) {}

    // Adds what lies in the directory DIRP, named PATH, to SUM.
    void walk(DIR *dirp, std::string &path, Sum &sum);

    std::vector<std::pair<dev_t, ino_t>> ancestors;

    void problem(Total_problem::Kind kind, int err, const std::string &path) {
        walk_.problems.push_back({kind, err, path});
    }

  private:
    const bool keep_below_;
    Total_walk &walk_;
};

// PATH with NAME appended, as the listing joins a directory and its entry.
void join(std::string &path, const char *name) {
    if (path.empty() || path.back() != '/') path += '/';
    path += name;
}

void Walker::walk(DIR *dirp, std::string &path, Sum &sum) {
    const int fd = dirfd(dirp);
    const std::size_t path_len = path.size();
    struct Subdirectory {
        std::string name;
        struct stat st;
    };
    std::vector<Subdirectory> subdirectories;
    for (;;) {
        errno = 0;
        const dirent *e = readdir(dirp);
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
            join(path, name);
            problem(Total_problem::cannot_access, errno, path);
            path.resize(path_len);
            continue;
        }
        if (S_ISDIR(st.st_mode))
            subdirectories.push_back({name, st});
        else if (st.st_nlink > 1)
            sum.linked.push_back({st.st_dev, st.st_ino, static_cast<std::uintmax_t>(st.st_size),
                                  static_cast<std::uintmax_t>(st.st_blocks)});
        else
            sum.add(st);
    }
    for (const Subdirectory &d : subdirectories) {
        // A directory that contains itself (through a bind mount) is
        // counted once.
        const std::pair<dev_t, ino_t> id{d.st.st_dev, d.st.st_ino};
        if (std::find(ancestors.begin(), ancestors.end(), id) != ancestors.end()) continue;
        Sum below;
        below.add(d.st);
        join(path, d.name.c_str());
        const int sub_fd =
            openat(fd, d.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        DIR *sub = sub_fd < 0 ? nullptr : fdopendir(sub_fd);
        if (!sub) {
            problem(Total_problem::cannot_open, errno, path);
            if (sub_fd >= 0) close(sub_fd);
        } else {
            ancestors.push_back(id);
            walk(sub, path, below);
            ancestors.pop_back();
            closedir(sub);
        }
        path.resize(path_len);
        if (keep_below_) {
            const auto total = below.settle();
            walk_.below.push_back({id.first, id.second, total.first, total.second});
        }
        sum.size += below.size;
        sum.blocks += below.blocks;
        sum.linked.insert(sum.linked.end(), below.linked.begin(), below.linked.end());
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
    Walker walker(keep_below, walk);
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
            walker.ancestors.push_back({st.st_dev, st.st_ino});
            walker.walk(dirp, name, sum);
            closedir(dirp);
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
