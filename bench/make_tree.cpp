// Fills a directory with N regular files whose names look like those of a
// large real directory: camera images, dated reports with spaces, versioned
// libraries and archives, sources in mixed case, numbered logs and a few
// non-ASCII names. Sizes (sparse, so cheap) and modification times vary
// too, so that the long format has real columns to fill. The same N and seed
// always give the same names.
//
//   make_tree DIR N [SEED]
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// A small deterministic generator (xorshift64*), so runs are comparable.
struct Random {
    std::uint64_t state;
    std::uint64_t next() {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return state * 2685821657736338717ull;
    }
    unsigned below(unsigned n) { return static_cast<unsigned>(next() >> 33) % n; }
};

const char *const words[] = {"report",  "Notes",   "photo",    "draft",    "Backup", "invoice",
                             "data",    "README",  "config",   "Makefile", "parser", "ChangeLog",
                             "summary", "Meeting", "budget",   "thesis",   "Scan",   "export",
                             "café",    "résumé",  "Übersicht"};
const char *const exts[] = {".txt", ".pdf", ".c",   ".h",   ".cpp", ".md",   ".tar.gz",
                            ".JPG", ".png", ".log", ".csv", ".odt", ".json", ""};
const char *const libs[] = {"foo", "ssl", "z", "png", "Xrandr", "gtk-3", "stdc++"};

template <std::size_t N>
const char *pick(Random &r, const char *const (&list)[N]) {
    return list[r.below(N)];
}

void make_name(Random &r, char *buf, std::size_t size) {
    const unsigned year = 2015 + r.below(10), month = 1 + r.below(12), day = 1 + r.below(28);
    switch (r.below(8)) {
        case 0:
            snprintf(buf, size, "IMG_%04u%02u%02u_%02u%02u%02u.jpg", year, month, day, r.below(24),
                     r.below(60), r.below(60));
            break;
        case 1:
            snprintf(buf, size, "DSC%05u.JPG", r.below(100000));
            break;
        case 2:
            snprintf(buf, size, "%s %04u-%02u-%02u%s%s", pick(r, words), year, month, day,
                     r.below(4) ? "" : " (final)", pick(r, exts));
            break;
        case 3:
            snprintf(buf, size, "lib%s.so.%u.%u.%u", pick(r, libs), r.below(4), r.below(30),
                     r.below(120));
            break;
        case 4:
            snprintf(buf, size, "%s-%u.%u.%u%s", pick(r, words), r.below(3), r.below(20),
                     r.below(200), r.below(2) ? ".tar.gz" : ".zip");
            break;
        case 5:
            snprintf(buf, size, "%s_v%u%s", pick(r, words), r.below(12), pick(r, exts));
            break;
        case 6:
            snprintf(buf, size, "server-%04u%02u%02u.log.%u", year, month, day, r.below(10));
            break;
        default:
            snprintf(buf, size, "%s %s %u%s", pick(r, words), pick(r, words), r.below(1000),
                     pick(r, exts));
            break;
    }
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 3 || argc > 4) {
        fprintf(stderr, "usage: %s DIR N [SEED]\n", argv[0]);
        return 2;
    }
    const char *dir = argv[1];
    char *end;
    const unsigned long n = strtoul(argv[2], &end, 10);
    if (*end || end == argv[2]) {
        fprintf(stderr, "%s: bad count: %s\n", argv[0], argv[2]);
        return 2;
    }
    Random r{argc == 4 ? strtoull(argv[3], nullptr, 10) | 1 : 0x9e3779b97f4a7c15ull};

    if (mkdir(dir, 0755) != 0 && errno != EEXIST) {
        fprintf(stderr, "%s: %s: %s\n", argv[0], dir, strerror(errno));
        return 1;
    }
    const int dfd = open(dir, O_RDONLY | O_DIRECTORY);
    if (dfd < 0) {
        fprintf(stderr, "%s: %s: %s\n", argv[0], dir, strerror(errno));
        return 1;
    }

    const time_t now = time(nullptr);
    char name[256];
    for (unsigned long made = 0; made < n;) {
        make_name(r, name, sizeof name);
        const int fd = openat(dfd, name, O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0) {
            if (errno == EEXIST) continue;  // draw another name
            fprintf(stderr, "%s: %s/%s: %s\n", argv[0], dir, name, strerror(errno));
            return 1;
        }
        // Sizes from a few bytes to some megabytes; times over the last three
        // years, a tenth of them within the last month.
        const off_t size = static_cast<off_t>(r.below(1u << (4 + r.below(20))));
        const time_t age = r.below(10) ? r.below(3 * 365 * 86400) : r.below(30 * 86400);
        const timespec times[2] = {{now - age, 0},
                                   {now - age, static_cast<long>(r.below(1000000000u))}};
        if (ftruncate(fd, size) != 0 || futimens(fd, times) != 0 || close(fd) != 0) {
            fprintf(stderr, "%s: %s/%s: %s\n", argv[0], dir, name, strerror(errno));
            return 1;
        }
        made++;
    }
    close(dfd);
    return 0;
}
