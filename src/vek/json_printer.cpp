#include "json_printer.h"

#include <sys/sysmacros.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "basename.h"
#include "civil_date.h"
#include "digit_pairs.h"
#include "filemode.h"
#include "idcache.h"
#include "line_end.h"
#include "listing.h"
#include "ordered_waves.h"
#include "output.h"
#include "printer.h"
#include "settings.h"
#include "tuning.h"
#include "workers.h"
#include "xalloc_die.h"

namespace vek {

namespace {

// The length of the valid UTF-8 sequence at P (before END), or 0.
std::size_t utf8_length(const unsigned char *p, const unsigned char *end) {
    const unsigned char c = p[0];
    if (c < 0x80) return 1;
    std::size_t n;
    unsigned char lo = 0x80, hi = 0xBF;  // the bounds of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;  // nothing past U+10FFFF
    } else {
        return 0;
    }
    if (static_cast<std::size_t>(end - p) < n || p[1] < lo || p[1] > hi) return 0;
    for (std::size_t i = 2; i < n; i++)
        if (p[i] < 0x80 || p[i] > 0xBF) return 0;
    return n;
}

// The bytes a JSON string holds as they are: printable ASCII but the
// quote and the backslash.
struct Plain_bytes {
    bool is[256];
    constexpr Plain_bytes() : is() {
        for (int c = 0x20; c < 0x7F; c++)
            is[c] = c != '"' && c != '\\';
    }
};
constexpr Plain_bytes plain_bytes;

const char *type_of_mode(mode_t mode) {
    switch (mode & S_IFMT) {
        case S_IFREG:
            return "regular";
        case S_IFDIR:
            return "directory";
        case S_IFLNK:
            return "symlink";
        case S_IFIFO:
            return "fifo";
        case S_IFSOCK:
            return "socket";
        case S_IFCHR:
            return "char-device";
        case S_IFBLK:
            return "block-device";
        default:
            return "unknown";
    }
}

// The type a directory entry told, or null when it told none.
const char *type_of_filetype(Filetype type) {
    // Indexed by Filetype.
    static constexpr mode_t modes[] = {0,       S_IFIFO, S_IFCHR,  S_IFDIR, S_IFBLK,
                                       S_IFREG, S_IFLNK, S_IFSOCK, 0,       S_IFDIR};
    const mode_t mode = modes[static_cast<int>(type)];
    return mode ? type_of_mode(mode) : nullptr;
}

// What the main thread looks up for an entry before its object is written
// (the user and group databases and the error texts are for it alone).
struct Entry_names {
    const char *user;
    const char *group;
    const char *error;  // when the status could not be fetched
};

// The entries in sorted order lie scattered over the table, their status
// records and time stamps over theirs: a loop over the N entries at FILES,
// at entry I, asks for the entry 2 * STEP on, and for the records and name
// of the one STEP on, whose entry it asked for before, so that the memory
// waits overlap. Inlined: as a call, having no effect, it would be dropped.
__attribute__((always_inline)) inline void prefetch_object(const Entry_table &t,
                                                           const fileinfo *const *files,
                                                           std::size_t i, std::size_t n) {
    constexpr std::size_t step = tuning::prefetch_step;
    if (i + 2 * step < n) __builtin_prefetch(files[i + 2 * step]);
    if (i + step < n) {
        const fileinfo *f = files[i + step];
        __builtin_prefetch(f->stat);
        __builtin_prefetch(f->name);
        __builtin_prefetch(&t.times_of(f));
    }
}

Entry_names names_of(const Entry_table &t, const fileinfo *f) {
    if (!f->stat_ok) return {nullptr, nullptr, strerror(t.times_of(f).status_errno)};
    return {getuser(f->stat->st_uid), getgroup(f->stat->st_gid), nullptr};
}

// Appends the path by which the listing reaches NAME in DIRNAME, as its
// messages name it: DIRNAME, a slash unless it ends in one, and NAME; just
// NAME for an operand ("" DIRNAME), an absolute NAME or a DIRNAME of ".".
void append_entry_path(std::string &out, const std::string &dirname, const char *name) {
    if (!dirname.empty() && name[0] != '/' && dirname != ".") {
        out += dirname;
        if (dirname.back() != '/') out += '/';
    }
    out += name;
}

// The directory part of the paths of one directory's entries, as
// append_entry_path writes it (empty for none), and its text as a JSON
// string's, escaped once for all of them: it ends in a slash, so that no
// UTF-8 sequence spans it and a name, and the string of the path is that
// of the part followed by that of the name.
struct Path_prefix {
    std::string dirname;  // what it was made for
    std::string bytes;
    std::string text;   // between the quotes
    bool valid = true;  // whether BYTES is all valid UTF-8
};

// What the objects of one directory's entries are written from, made on
// the main thread before they are and const while they are.
struct Object_context {
    const Entry_table &table;
    const std::string &dirname;  // the listed directory
    const Path_prefix &prefix;   // of DIRNAME
};

// A text that objects are appended to piece by piece, each piece copied
// straight in: room is made in the string ahead, many pieces at a time, and
// what is left over is given back at the end.
class Object_text {
  public:
    // Appends to TEXT.
    explicit Object_text(std::string &text)
        : text_(text), at_(text.data() + text.size()), end_(at_), trim_(true) {}
    // Writes over TEXT from its start, all of it room, and leaves it so for
    // the next: only written() tells what was written.
    struct Reusing {};
    Object_text(std::string &text, Reusing)
        : text_(text), at_(text.data()), end_(text.data() + text.size()), trim_(false) {}
    ~Object_text() {
        if (trim_) text_.resize(size());
    }
    Object_text(const Object_text &) = delete;
    Object_text &operator=(const Object_text &) = delete;

    Object_text &operator+=(char c) {
        room(1);
        *at_++ = c;
        return *this;
    }
    Object_text &operator+=(std::string_view piece) {
        append(piece.data(), piece.size());
        return *this;
    }
    void append(const char *piece, std::size_t n) {
        room(n);
        memcpy(at_, piece, n);
        at_ += n;
    }
    // Room for N more characters, to be written at the pointer returned;
    // commit() then takes them up to the pointer it is given.
    char *reserve(std::size_t n) {
        room(n);
        return at_;
    }
    void commit(char *end) { at_ = end; }
    std::size_t size() const { return static_cast<std::size_t>(at_ - text_.data()); }
    std::string_view written() const { return {text_.data(), size()}; }
    void clear() { at_ = text_.data(); }

  private:
    void room(std::size_t n) {
        if (static_cast<std::size_t>(end_ - at_) < n) grow(n);
    }
    void grow(std::size_t n) {
        const std::size_t used = size();
        text_.resize(std::max(2 * used, used + n + 4096));
        at_ = text_.data() + used;
        end_ = text_.data() + text_.size();
    }

    std::string &text_;
    char *at_;   // where the next piece goes
    char *end_;  // the end of the room made
    const bool trim_;
};

// Appends the objects of entries, with their line ends, to one text; any
// thread, given the names looked up on the main thread.
class Object_writer {
  public:
    Object_writer(const Object_context &c, std::string &text) : c_(c), object(text) {}
    Object_writer(const Object_context &c, std::string &text, Object_text::Reusing)
        : c_(c), object(text, Object_text::Reusing{}) {}

    Object_text &text() { return object; }

    void entry(const fileinfo *f, const Entry_names &names) {
        object += '{';
        put_path(f->name);
        // The last component without trailing slashes; an operand of
        // slashes alone is its own name. A directory's entry is one
        // component.
        if (c_.dirname.empty()) {
            const char *base = last_component(f->name);
            put_string_member("name", *base ? std::string_view(base, base_len(base)) : f->name);
        } else {
            put_string_member("name", f->name);
        }
        if (f->stat_ok) {
            put_status_members(f, c_.table.times_of(f), names);
        } else {
            if (const char *type = type_of_filetype(f->filetype)) put_plain_member("type", type);
            put_string_member("error", names.error);
        }
        if (c_.table.keeps_git_states) {
            const Git_state git = c_.table.git_state_of(f);
            if (git.in_work_tree()) put_string_member("git", std::string_view(git.xy, 2));
        }
        object += '}';
        object += line_end();
    }

    // The text of a path's directory part, into P.
    static void make_prefix(Path_prefix &p, const std::string &dirname) {
        p.dirname = dirname;
        p.bytes.clear();
        append_entry_path(p.bytes, dirname, "");
        p.text.clear();
        Object_text text(p.text);
        p.valid = Object_writer::put_string_body(text, p.bytes);
    }

  private:
    // The member "path" of the entry NAME: the directory part's text as
    // escaped once, unless it is not all valid UTF-8 (its "path_bytes" then
    // needs the whole path anyway).
    void put_path(const char *name) {
        const Path_prefix &prefix = c_.prefix;
        if (name[0] == '/' || !prefix.valid || prefix.bytes.empty()) {
            path_.clear();
            append_entry_path(path_, c_.dirname, name);
            put_string_member("path", path_);
            return;
        }
        put_key("path");
        object += '"';
        object += prefix.text;
        const bool valid = put_string_body(object, name);
        object += '"';
        if (valid) return;
        path_.assign(prefix.bytes).append(name);
        object += ",\"path_bytes\":";
        put_base64(path_);
    }

    template <typename T>
    void put_number(T n) {
        constexpr std::size_t most = 24;
        char *p = object.reserve(most);
        object.commit(std::to_chars(p, p + most, n).ptr);
    }

    static void put_unicode_escape(Object_text &object, unsigned code) {
        static constexpr char hex[] = "0123456789abcdef";
        const char text[] = {
            '\\',          'u', hex[code >> 12 & 15], hex[code >> 8 & 15], hex[code >> 4 & 15],
            hex[code & 15]};
        object.append(text, sizeof text);
    }

    // TEXT as a JSON string: each byte that is no part of valid UTF-8 as
    // U+FFFD, control characters (C0, DEL, C1) and the line and paragraph
    // separators escaped.  Returns whether every byte was valid.
    bool put_string(std::string_view text) {
        object += '"';
        const bool valid = put_string_body(object, text);
        object += '"';
        return valid;
    }

    // The same without the quotes, appended to OBJECT.
    static bool put_string_body(Object_text &object, std::string_view text) {
        const auto *p = reinterpret_cast<const unsigned char *>(text.data());
        const unsigned char *end = p + text.size();
        bool valid = true;
        while (p < end) {
            const unsigned char c = *p;
            if (plain_bytes.is[c]) {
                const unsigned char *run = p;
                while (p < end && plain_bytes.is[*p])
                    p++;
                object.append(reinterpret_cast<const char *>(run),
                              static_cast<std::size_t>(p - run));
                continue;
            }
            const std::size_t n = utf8_length(p, end);
            if (n == 0) {
                object += "\xEF\xBF\xBD";
                valid = false;
                p++;
                continue;
            }
            if (n == 1) {
                switch (c) {
                    case '"':
                        object += "\\\"";
                        break;
                    case '\\':
                        object += "\\\\";
                        break;
                    case '\b':
                        object += "\\b";
                        break;
                    case '\f':
                        object += "\\f";
                        break;
                    case '\n':
                        object += "\\n";
                        break;
                    case '\r':
                        object += "\\r";
                        break;
                    case '\t':
                        object += "\\t";
                        break;
                    default:
                        put_unicode_escape(object, c);
                        break;
                }
            } else if (n == 2 && c == 0xC2 && p[1] < 0xA0) {
                put_unicode_escape(object, p[1]);  // U+0080 to U+009F
            } else if (n == 3 && c == 0xE2 && p[1] == 0x80 && (p[2] == 0xA8 || p[2] == 0xA9)) {
                put_unicode_escape(object, 0x2000u + (p[2] & 0x3Fu));
            } else {
                object.append(reinterpret_cast<const char *>(p), n);
            }
            p += n;
        }
        return valid;
    }

    void put_base64(std::string_view bytes) {
        static constexpr char digits[] =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
        std::size_t n = bytes.size();
        object += '"';
        for (; n >= 3; n -= 3, p += 3) {
            const std::uint32_t v = std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
            for (int shift = 18; shift >= 0; shift -= 6)
                object += digits[v >> shift & 63];
        }
        if (n) {
            const std::uint32_t v =
                std::uint32_t{p[0]} << 16 | (n == 2 ? std::uint32_t{p[1]} << 8 : 0);
            object += digits[v >> 18 & 63];
            object += digits[v >> 12 & 63];
            object += n == 2 ? digits[v >> 6 & 63] : '=';
            object += '=';
        }
        object += '"';
    }

    // Starts the member KEY; the first member of an object has no comma.
    // Inlined, with the members that call it, so that each key is copied
    // as a constant.
    __attribute__((always_inline)) void put_key(std::string_view key) {
        char *p = object.reserve(key.size() + 4);
        if (p[-1] != '{') *p++ = ',';
        *p++ = '"';
        memcpy(p, key.data(), key.size());
        p += key.size();
        *p++ = '"';
        *p++ = ':';
        object.commit(p);
    }

    // The string member KEY, and KEY_bytes with its exact bytes when they are
    // not all valid UTF-8.
    void put_string_member(std::string_view key, std::string_view text) {
        put_key(key);
        if (put_string(text)) return;
        object += ",\"";
        object += key;
        object += "_bytes\":";
        put_base64(text);
    }

    // TEXT, of plain bytes alone (a type, the permissions), as a string.
    __attribute__((always_inline)) void put_plain_string(std::string_view text) {
        object += '"';
        object += text;
        object += '"';
    }

    __attribute__((always_inline)) void put_plain_member(std::string_view key,
                                                         std::string_view text) {
        put_key(key);
        put_plain_string(text);
    }

    void put_name_member(std::string_view key, const char *name) {
        if (name) {
            put_string_member(key, name);
        } else {
            put_key(key);
            object += "null";
        }
    }

    template <typename T>
    __attribute__((always_inline)) void put_number_member(std::string_view key, T n) {
        put_key(key);
        put_number(n);
    }

    // T as RFC 3339 in UTC with nanoseconds.
    void put_time_member(std::string_view key, const struct timespec &t) {
        put_key(key);
        // An entry's times are often the same second, and a directory's
        // entries share few seconds.
        Second_text &second = seconds_[static_cast<std::uint64_t>(t.tv_sec) % std::size(seconds_)];
        if (second.length == 0 || second.second != t.tv_sec) format_second(second, t.tv_sec);
        // The whole of the text copied, the length taken.
        char *p = object.reserve(sizeof second.text + 12);
        memcpy(p, second.text, sizeof second.text);
        p += second.length;
        *p = '.';
        auto nsec = static_cast<std::uint32_t>(t.tv_nsec);
        p[9] = static_cast<char>('0' + nsec % 10);
        nsec /= 10;
        for (int i = 7; i > 0; i -= 2, nsec /= 100)
            memcpy(p + i, digit_pairs + 2 * (nsec % 100), 2);
        p[10] = 'Z';
        p[11] = '"';
        object.commit(p + 12);
    }

    // The text of a second up to its seconds, with the opening quote.
    struct Second_text {
        std::int64_t second = 0;
        std::size_t length = 0;  // 0 until made
        char text[40];
    };

    // The text of SECS up to its seconds, with the opening quote, as
    // "YYYY-MM-DDTHH:MM:SS", from the days since the epoch (the civil
    // calendar's algorithm, without the locale's time zone lock).
    static void format_second(Second_text &second, std::int64_t secs) {
        std::int64_t days = secs / 86400;
        std::int64_t rest = secs % 86400;
        if (rest < 0) {
            rest += 86400;
            days--;
        }
        const Civil_date date = civil_from_days(days);
        const std::int64_t year = date.year;
        // Filled in from the right.
        char text[sizeof second.text];
        char *const end = text + sizeof text;
        char *p = end;
        const auto digits = [&p](std::uint64_t n, int width) {
            for (; width > 0 || n != 0; width--) {
                *--p = static_cast<char>('0' + n % 10);
                n /= 10;
            }
        };
        // Each of these is two digits.
        const auto pair = [&p](std::int64_t n) {
            p -= 2;
            memcpy(p, digit_pairs + 2 * n, 2);
        };
        pair(rest % 60);
        *--p = ':';
        pair(rest / 60 % 60);
        *--p = ':';
        pair(rest / 3600);
        *--p = 'T';
        pair(date.day);
        *--p = '-';
        pair(date.month);
        *--p = '-';
        digits(static_cast<std::uint64_t>(year < 0 ? -year : year), 4);
        if (year < 0) *--p = '-';
        *--p = '"';
        second.second = secs;
        second.length = static_cast<std::size_t>(end - p);
        memcpy(second.text, p, second.length);
    }

    void put_status_members(const fileinfo *f, const Status_times &j, const Entry_names &names) {
        const file_status &st = *f->stat;
        put_plain_member("type", type_of_mode(st.st_mode));
        put_number_member("mode", st.st_mode & 07777);
        char permissions[12];
        strmode(st.st_mode, permissions);
        put_plain_member("permissions", std::string_view(permissions, 10));
        put_key("acl");
        object += f->acl_type == Acl_type::ACL_T_YES ? "true" : "false";
        put_number_member("inode", st.ino());
        put_number_member("links", st.st_nlink);
        put_number_member("uid", st.st_uid);
        put_number_member("gid", st.st_gid);
        put_name_member("user", names.user);
        put_name_member("group", names.group);
        put_number_member("size", st.st_size);
        put_number_member("blocks", st.blocks());
        if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
            put_key("device");
            object += '{';
            put_number_member("major", major(st.rdev()));
            put_number_member("minor", minor(st.rdev()));
            object += '}';
        }
        if (const Xattr_list *xattrs = st.xattrs()) {
            put_key("xattrs");
            object += '[';
            for (std::size_t i = 0; i < xattrs->count; i++) {
                if (i) object += ',';
                object += '{';
                put_string_member("name", xattrs->items[i].name);
                put_number_member("size", xattrs->items[i].size);
                object += '}';
            }
            object += ']';
        }
        put_time_member("mtime", j.mtime);
        put_time_member("atime", j.atime);
        put_time_member("ctime", j.ctime);
        if (j.btime.tv_nsec >= 0) put_time_member("btime", j.btime);
        if (S_ISLNK(st.st_mode)) {
            put_name_member("target", f->stat->linkname());
            put_key("target_type");
            if (f->stat->linkname() && f->linkok) {
                put_plain_string(type_of_mode(f->linkmode()));
            } else {
                object += "null";
            }
        }
    }

    const Object_context &c_;
    Object_text object;
    std::string path_;
    // The seconds written last, each in its place by its value.
    Second_text seconds_[16];
};

// Big listings have their objects formatted on the worker threads, as
// many to a task as long lines, and written by the main thread in their
// order.
using tuning::json_objects_per_task;

// Objects a wave: as many tasks a thread as keep the threads busy.
std::size_t objects_per_wave() {
    return tuning::json_tasks_per_thread * workers().size() * json_objects_per_task;
}

// The objects of the N entries at FILES, formatted on this thread and
// written a stretch at a time, all before it returns.
void print_objects(const Object_context &c, const fileinfo *const *files, std::size_t n) {
    static std::string text;  // the main thread's, kept with its room
    Object_writer writer(c, text, Object_text::Reusing{});
    for (std::size_t i = 0; i < n; i++) {
        prefetch_object(c.table, files, i, n);
        writer.entry(files[i], names_of(c.table, files[i]));
        if (writer.text().size() >= 64 * 1024) {
            put_counted(writer.text().written());
            writer.text().clear();
        }
    }
    put_counted(writer.text().written());
}

// The objects of the N entries of a big table, formatted on the workers:
// while they format a wave, the main thread looks up the names of the next
// and writes the one before.
void print_objects_in_waves(const Object_context &c) {
    const Entry_table &t = c.table;
    const std::size_t n = t.cwd_n_used;
    const std::size_t per_wave = objects_per_wave();
    std::vector<Entry_names> names[2];
    Ordered_waves w;
    w.waves = (n + per_wave - 1) / per_wave;
    const auto objects_of = [n, per_wave](std::size_t wave) {
        return std::min(per_wave, n - wave * per_wave);
    };
    w.tasks_of = [&](std::size_t wave) {
        return (objects_of(wave) + json_objects_per_task - 1) / json_objects_per_task;
    };
    w.prepare = [&](std::size_t wave) {
        std::vector<Entry_names> &v = names[wave % 2];
        const std::size_t first = wave * per_wave;
        v.resize(objects_of(wave));
        for (std::size_t i = 0; i < v.size(); i++) {
            prefetch_object(t, t.sorted_file.data() + first, i, v.size());
            v[i] = names_of(t, t.sorted_file[first + i]);
        }
    };
    w.format = [&](std::size_t wave, std::size_t k, std::string &text) {
        const std::vector<Entry_names> &v = names[wave % 2];
        Object_writer writer(c, text);
        const std::size_t first = wave * per_wave;
        const std::size_t end = std::min(v.size(), (k + 1) * json_objects_per_task);
        for (std::size_t i = k * json_objects_per_task; i < end; i++) {
            prefetch_object(t, t.sorted_file.data() + first, i, end);
            writer.entry(t.sorted_file[first + i], v[i]);
        }
    };
    write_in_ordered_waves(w);
}

class Json_printer final : public Printer {
  public:
    // An object has nothing to wait for.
    bool streams() const override { return true; }

    void entries(Listing &l) override {
        const Object_context c{l.table, l.listed_directory, prefix_of(l.listed_directory)};
        const std::size_t n = l.table.cwd_n_used;
        if (n < tuning::json_pipeline_threshold ||
            settings.threads < tuning::json_pipeline_threads ||
            workers().size() < tuning::json_pipeline_threads) {
            print_objects(c, l.table.sorted_file.data(), n);
            return;
        }
        print_objects_in_waves(c);
    }

    void entry(Listing &l, const fileinfo *f) override {
        print_objects({l.table, l.listed_directory, prefix_of(l.listed_directory)}, &f, 1);
    }

    // Every entry is examined.
    bool shows_bare_names() const override { return false; }
    void bare_entry(const char *) override {}

    // The objects name every entry by its path: no headings, totals or
    // separators.
    void heading(Listing &, const char *, const char *) override {}
    void total(std::uintmax_t) override {}
    void separator() override {}
    void end() override {}

    // The objects of a tree are those of the recursive listing.
    bool draws_trees() const override { return false; }
    bool aligns_trees() const override { return false; }
    void tree_line(Listing &, const Tree_line &, const Column_widths &) override {}
    void tree_lines(Listing &, std::span<const Tree_line>, const Column_widths &) override {}

  private:
    // The directory part of the paths in DIRNAME, made again only for
    // another directory.
    const Path_prefix &prefix_of(const std::string &dirname) {
        if (!prefix_made_ || prefix_.dirname != dirname) {
            Object_writer::make_prefix(prefix_, dirname);
            prefix_made_ = true;
        }
        return prefix_;
    }

    Path_prefix prefix_;
    bool prefix_made_ = false;
};

}  // namespace

std::unique_ptr<Printer> make_json_printer() {
    return std::make_unique<Json_printer>();
}

}  // namespace vek
