// A printer writes a listing: the entries of the table, an entry as it is
// read (when entries stream), a directory's heading and its "total" line,
// the separator between the operands' entries and the directories that
// follow, and the end. The text printer (the five formats and the position
// record) and the JSON printer are behind it, chosen in make_printer; what
// tells the output forms apart is in them alone.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace vek {

struct Column_widths;
struct Entry_table;
struct Link_directory;
struct Listing;
struct Settings;
struct fileinfo;

// One line of a tree: the entry F of TABLE, in the directory LINKS
// names, after the branches DRAWING, which take DRAWING_WIDTH columns.
struct Tree_line {
    const Entry_table &table;
    const Link_directory &links;
    const fileinfo *f;
    std::string_view drawing;
    std::size_t drawing_width;
};

class Printer {
  public:
    virtual ~Printer() = default;

    // Whether an unsorted listing that does not recurse may write each
    // entry as soon as it is read: nothing that follows its entries (a
    // "total" line, a column layout) waits for them all.
    virtual bool streams() const = 0;
    // Every entry of the sorted table, which is not empty.
    virtual void entries(Listing &l) = 0;
    // The one entry F, as it is read.
    virtual void entry(Listing &l, const fileinfo *f) = 0;
    // Whether a streamed entry that is not examined shows nothing but its
    // name: the reader then hands over the name alone, to bare_entry, and
    // keeps no table entry for it.
    virtual bool shows_bare_names() const = 0;
    // The entry NAME, not examined, as it is read.
    virtual void bare_entry(const char *name) = 0;
    // Before the entries of the directory NAME, shown as REALNAME when not
    // null.
    virtual void heading(Listing &l, const char *name, const char *realname) = 0;
    // After the heading: the directory's allocated size in 512-byte blocks.
    virtual void total(std::uintmax_t blocks) = 0;
    // After the operands' entries, when directories follow them.
    virtual void separator() = 0;
    // After the listing.
    virtual void end() = 0;

    // Whether directories are drawn as trees, one entry a line after its
    // branches (else, under --tree, they are listed as under -R, within its
    // depth).
    virtual bool draws_trees() const = 0;
    // Whether a tree's lines are lined up over the whole tree: it is then
    // read whole before its first line, which the walk otherwise writes
    // before it reads the tree.
    virtual bool aligns_trees() const = 0;
    // One line of a tree, as the walk reaches it.
    virtual void tree_line(Listing &l, const Tree_line &line, const Column_widths &widths) = 0;
    // A tree's lines at once, lined up by WIDTHS over them all.
    virtual void tree_lines(Listing &l, std::span<const Tree_line> lines,
                            const Column_widths &widths) = 0;
};

// The text printer, or the JSON printer under --json.
std::unique_ptr<Printer> make_printer(const Settings &s);

}  // namespace vek
