// The long listing line: permissions, link count, owner, group, author,
// size or device numbers, time stamp, name and link target; also the column
// texts it shares with the other formats.
#pragma once
#include <sys/types.h>

#include <algorithm>
#include <cstddef>
#include <ctime>
#include <span>

#include "human.h"
#include "umaxtostr.h"

namespace vek {

struct fileinfo;
struct Column_widths;

// Room for the texts of format_inode and block_size_text.
inline constexpr std::size_t frill_bufsize =
    std::max(LONGEST_HUMAN_READABLE + 1, INT_BUFSIZE_BOUND);

struct Listing;
struct Tree_line;

// Writes the lines of the sorted entries of L's table, moving its clock as
// the stamps need; those of a big table are formatted on the worker
// threads (the same text as one by one).
void print_long_lines(Listing &l);

// The lines of a tree, lined up by WIDTHS: each line's fields, its
// branches, then the name and link target.
void print_long_tree_lines(Listing &l, std::span<const Tree_line> lines,
                           const Column_widths &widths);

// "?" when F has no status or inode 0, else the number, built in BUF.
const char *format_inode(char *buf, std::size_t buflen, const fileinfo *f);

// "?" when F has no status, else its allocated size in the units of the
// block-size settings, built in BUF.
const char *block_size_text(const fileinfo *f, char *buf);

// Prepares the padded month names; returns their common width, 0 on failure.
std::size_t abmon_init();

}  // namespace vek
