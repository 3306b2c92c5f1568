// Directory totals for --total-size: the apparent size and the allocated
// blocks of a directory and of everything below it, links not followed,
// each inode counted once, other file systems included. A walk runs in a
// job and keeps what went wrong as values, in the order a recursive
// listing would have met them, for the main thread to report.
#pragma once
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vek {

// What could not be examined below a directory.
struct Total_problem {
    enum Kind { cannot_open, cannot_access, cannot_read } kind;
    int err;
    std::string path;   // as the listing names it
    std::size_t below;  // where in PATH the walked directory's own name starts
};

// The total of a directory, by its device and inode.
struct Directory_total {
    dev_t dev;
    ino_t ino;
    std::uintmax_t size;
    std::uintmax_t blocks;  // of 512 bytes
};

struct Total_walk {
    std::uintmax_t size = 0;
    std::uintmax_t blocks = 0;
    std::vector<Total_problem> problems;
    // The totals of the directories below, when they are kept.
    std::vector<Directory_total> below;
};

// Walks the directory AT relative to DIR_FD (AT_FDCWD for a path), whose
// status ST was just fetched, named PATH in messages, into WALK; with
// KEEP_BELOW, every directory below gets a total of its own too. False when
// the directory is no longer the one ST describes (WALK is then empty).
bool walk_total(int dir_fd, const char *at, const struct stat &st, const char *path,
                bool keep_below, Total_walk &walk);

// The totals of directories already walked, kept under recursion so that a
// directory listed again is not walked again. Jobs find; the main thread
// keeps, while no job runs: directories are then not read in advance.
bool find_total(dev_t dev, ino_t ino, std::uintmax_t *size, std::uintmax_t *blocks);
void keep_total(const Directory_total &total);

}  // namespace vek
