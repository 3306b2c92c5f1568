// Examining the entries of one directory, or of the command line: the
// system calls that the examination plan asks for, made on the worker
// threads while more entries are read (or at the end, shared out when
// there are many), and taken into the entry table in its order, with
// every report and width exactly as examining them one by one would have
// made them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "arena.h"
#include "entry_table.h"

namespace vek {

struct Examination_plan;
struct Examination;
struct Probe;
class Examined_entries;

// The one way into the table: the entries of one directory, or of the
// command line, added as they are read, examined as PLAN says; finish()
// takes in what is still in flight. Until finish() the entries are
// incomplete. Owned by the loop that reads the directory; its destructor
// waits for the calls in flight.
class Directory_scan {
  public:
    // DIRNAME ("" for the command line) is open on DIR_FD (-1 for none),
    // DEPTH levels below its operand.
    Directory_scan(Entry_table &table, const Examination_plan &plan, int dir_fd,
                   const char *dirname, bool command_line_arg, std::size_t depth = 0);
    ~Directory_scan();
    Directory_scan(const Directory_scan &) = delete;
    Directory_scan &operator=(const Directory_scan &) = delete;

    void add(const char *name, Filetype type);
    // Adds entry I of ENTRIES, read and examined in advance in this
    // directory, with the reports its examination calls for; returns its
    // allocated size in 512-byte blocks.
    std::uintmax_t add_examined(Examined_entries &entries, std::size_t i);
    // Examines what is left and drops the command-line names that cannot be
    // examined. Returns the entries' allocated size in 512-byte blocks.
    std::uintmax_t finish();
    // Whether the directory is on a file system whose queries wait: they
    // are then kept in flight on more threads than there are processors.
    bool waits();

  private:
    unsigned width();
    std::size_t task_size();
    // The entries examined at once.
    std::size_t batch();
    // Whether the workers examine the entries from within the directory.
    bool worth_entering();
    // Probes the N entries NAMES into PROBES, SHARED out among the threads
    // or one by one; returns how many were probed before the first task
    // that ran out of memory (N when none did).
    std::size_t probe_part(const char *const *names, Probe *probes, std::size_t n, bool shared);

    // Sends the waiting entries to the workers, after taking in those sent
    // before them.
    void send_to_workers();
    // Waits for the batch in flight, if any, and returns it with the number
    // of its entries PROBED; when a task ran out of memory, takes in those
    // before it and exits.
    std::unique_ptr<Examination> landed(std::size_t &probed);
    // Takes in the PROBED entries of SENT, whose buffers are then kept.
    void take_in_landed(std::unique_ptr<Examination> sent, std::size_t probed);
    // Waits for the entries on the workers and takes them in.
    void take_in_flight();
    // The examination kept for the next batch, made when there is none.
    Examination &spare();
    // Takes in, in the table's order, what was found for the N entries at
    // INDEXES.
    void take_in(const std::uint32_t *indexes, Probe *probes, std::size_t n);

    Entry_table &table_;
    const Examination_plan &plan_;
    const int dir_fd_;
    const std::string dirname_;
    const bool command_line_arg_;
    const std::size_t depth_;
    std::vector<std::uint32_t> pending_;  // entries whose status is to come, by index
    std::unique_ptr<Examination> in_flight_;
    std::unique_ptr<Examination> spare_;
    std::uintmax_t blocks_ = 0;
    bool dropped_ = false;  // a command-line name could not be examined
    bool waits_known_ = false;
    bool waits_ = false;
};

// The entries of one directory, read and examined in a job as the scan
// would, until Directory_scan::add_examined takes them into a table on
// the main thread.
class Examined_entries {
  public:
    Examined_entries();
    ~Examined_entries();
    Examined_entries(const Examined_entries &) = delete;
    Examined_entries &operator=(const Examined_entries &) = delete;

    // Adds NAME, read from a directory, of TYPE as the directory tells it.
    void add(const char *name, Filetype type);
    std::size_t size() const { return items_.size(); }
    // Entry I's name, and its type as the directory tells it.
    const char *name(std::size_t i) const { return items_[i].name; }
    Filetype type(std::size_t i) const { return items_[i].type; }
    // Makes the system calls PLAN asks for, relative to the directory
    // DIRNAME open on DIR_FD.
    void examine(const Examination_plan &plan, int dir_fd, const char *dirname);
    // Puts entries that need no status (whose order no report shows) in
    // byte order of their names, ascending or, REVERSE, descending; the
    // main thread's sort then finds them in order.
    void order_by_name_bytes(bool reverse);

  private:
    struct Item {
        const char *name;
        Filetype type;
        Probe *probe;  // null when the status is not needed
    };
    friend class Directory_scan;
    std::vector<Item> items_;
    std::vector<Probe> probes_;
    Arena names_;
};

}  // namespace vek
