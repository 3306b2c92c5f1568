// The long listing line: permissions, link count, owner, group, author,
// size or device numbers, time stamp, name and link target.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <ctime>

namespace vek {

struct fileinfo;

// The clock as last read; starts at a marker that makes the first time
// stamp read it.
extern struct timespec current_time;

// Writes F's line without its newline.
void print_long_format(const fileinfo *f);

// The display width format_user will need for U.
int format_user_width(uid_t u);
// "?" when F has no status or inode 0, else the number, built in BUF.
const char *format_inode(char *buf, std::size_t buflen, const fileinfo *f);

// Prepares the padded month names; returns their common width, 0 on failure.
std::size_t abmon_init();

}  // namespace vek
