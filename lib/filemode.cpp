/*
 * Turns a mode's bits into the text of a long listing: strmode writes the whole buffer, taking the
 * type letter from ftypelet, and filemodestring feeds it a stat record.
 */
#include "filemode.h"

namespace vek {

char ftypelet(mode_t bits) {
    if (S_ISREG(bits)) return '-';
    if (S_ISDIR(bits)) return 'd';
    if (S_ISBLK(bits)) return 'b';
    if (S_ISCHR(bits)) return 'c';
    if (S_ISLNK(bits)) return 'l';
    if (S_ISFIFO(bits)) return 'p';
    if (S_ISSOCK(bits)) return 's';
    return '?';
}

void strmode(mode_t mode, char *str) {
    str[0] = ftypelet(mode);
    str[1] = mode & S_IRUSR ? 'r' : '-';
    str[2] = mode & S_IWUSR ? 'w' : '-';
    // The set-user-ID bit shares this column with execute, so the letter's case tells them apart:
    // mode 04755 gives 's', 04655 gives 'S'.
    str[3] = mode & S_ISUID ? (mode & S_IXUSR ? 's' : 'S') : (mode & S_IXUSR ? 'x' : '-');
    str[4] = mode & S_IRGRP ? 'r' : '-';
    str[5] = mode & S_IWGRP ? 'w' : '-';
    str[6] = mode & S_ISGID ? (mode & S_IXGRP ? 's' : 'S') : (mode & S_IXGRP ? 'x' : '-');
    str[7] = mode & S_IROTH ? 'r' : '-';
    str[8] = mode & S_IWOTH ? 'w' : '-';
    str[9] = mode & S_ISVTX ? (mode & S_IXOTH ? 't' : 'T') : (mode & S_IXOTH ? 'x' : '-');
    str[10] = ' ';
    str[11] = '\0';
}

void filemodestring(const struct stat *statp, char *str) {
    strmode(statp->st_mode, str);
}

}  // namespace vek
