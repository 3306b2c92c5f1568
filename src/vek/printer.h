// A printer writes a listing: the entries of the table, an entry as it is
// read (when entries stream), a directory's heading and its "total" line,
// the separator between the operands' entries and the directories that
// follow, and the end. The text printer (the five formats and the position
// record) and the JSON printer are behind it, chosen in make_printer; what
// tells the output forms apart is in them alone.
#pragma once
#include <cstdint>
#include <memory>

namespace vek {

struct Listing;
struct Settings;
struct fileinfo;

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
    // Before the entries of the directory NAME, shown as REALNAME when not
    // null.
    virtual void heading(Listing &l, const char *name, const char *realname) = 0;
    // After the heading: the directory's allocated size in 512-byte blocks.
    virtual void total(std::uintmax_t blocks) = 0;
    // After the operands' entries, when directories follow them.
    virtual void separator() = 0;
    // After the listing.
    virtual void end() = 0;
};

// The text printer, or the JSON printer under --json.
std::unique_ptr<Printer> make_printer(const Settings &s);

}  // namespace vek
