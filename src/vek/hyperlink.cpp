#include "hyperlink.h"

#include <errno.h>
#include <limits.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

#include "output.h"
#include "xalloc_die.h"

namespace vek {

namespace {

// Made on the main thread at start-up, then only read.
std::string host;               // percent-encoded
std::string working_directory;  // percent-encoded, empty for "/"
bool working_directory_known = false;

// Hands PUT the byte C as a link writes it: itself when unreserved (the
// slash included for paths, SLASH_TOO), else as %XX.
template <typename Put>
void encode_byte(unsigned char c, bool slash_too, Put put) {
    static constexpr char hex[] = "0123456789ABCDEF";
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~' || (slash_too && c == '/')) {
        put(static_cast<char>(c));
        return;
    }
    put('%');
    put(hex[c >> 4]);
    put(hex[c & 15]);
}

// Collects the encoded bytes of a link and writes them to a sink as control
// text in pieces, so that no thread needs more than this record on its
// stack. The last piece is written by finish(), never by the destructor:
// writing into a job's buffer may run out of memory.
class Link_writer {
  public:
    explicit Link_writer(Text_sink &out) : out_(out) {}
    Link_writer(const Link_writer &) = delete;
    Link_writer &operator=(const Link_writer &) = delete;

    void raw(const char *p, std::size_t n) {
        for (; n; n--)
            byte(*p++);
    }
    void raw(const std::string &s) { raw(s.data(), s.size()); }
    void encoded(unsigned char c) {
        encode_byte(c, true, [this](char b) { byte(b); });
    }
    void finish() { flush(); }

  private:
    void byte(char c) {
        if (n_ == sizeof buf_) flush();
        buf_[n_++] = c;
    }
    void flush() {
        out_.control(buf_, n_);
        n_ = 0;
    }
    Text_sink &out_;
    char buf_[512];
    std::size_t n_ = 0;
};

// Appends to OUT, encoded, a slash and each component of PATH but the empty
// ones and "."; returns whether any was appended.
template <typename Sink>
bool append_components(Sink &out, const char *path) {
    bool any = false;
    for (const char *p = path; *p;) {
        while (*p == '/')
            p++;
        const char *end = p;
        while (*end && *end != '/')
            end++;
        const auto len = static_cast<std::size_t>(end - p);
        if (len != 0 && !(len == 1 && *p == '.')) {
            out.encoded('/');
            for (const char *q = p; q != end; q++)
                out.encoded(static_cast<unsigned char>(*q));
            any = true;
        }
        p = end;
    }
    return any;
}

struct String_sink {
    std::string &text;
    bool slash_too = true;
    void encoded(unsigned char c) {
        encode_byte(c, slash_too, [this](char b) { text += b; });
    }
};

// The encoded absolute path of PATH, relative to the working directory
// unless absolute, into OUT; false when that is unknown.
bool absolute_path(std::string &out, const char *path) {
    out.clear();
    if (path[0] != '/') {
        if (!working_directory_known) return false;
        out = working_directory;
    }
    String_sink sink{out};
    append_components(sink, path);
    return true;
}

void start(Link_writer &w) {
    w.raw("\033]8;;file://", 12);
    w.raw(host);
}

void finish_start(Link_writer &w, bool path_written) {
    if (!path_written) w.raw("/", 1);
    w.raw("\033\\", 2);
    w.finish();
}

}  // namespace

void init_hyperlinks() {
    char name[HOST_NAME_MAX + 1];
    if (gethostname(name, sizeof name) == 0) {
        name[HOST_NAME_MAX] = '\0';
        String_sink sink{host, false};
        for (const char *p = name; *p; p++)
            sink.encoded(static_cast<unsigned char>(*p));
    }
    if (char *cwd = getcwd(nullptr, 0)) {
        String_sink sink{working_directory};
        append_components(sink, cwd);
        working_directory_known = true;
        free(cwd);
    } else if (errno == ENOMEM) {
        xalloc_die();
    }
}

Link_directory link_directory(const char *dirname) {
    Link_directory dir;
    dir.known = absolute_path(dir.prefix, dirname);
    return dir;
}

bool start_entry_link(Text_sink &out, const Link_directory &dir, const char *name) {
    const bool absolute = name[0] == '/';
    if (!absolute && !dir.known) return false;
    Link_writer w(out);
    start(w);
    if (!absolute) w.raw(dir.prefix);
    const bool any = append_components(w, name);
    finish_start(w, any || (!absolute && !dir.prefix.empty()));
    return true;
}

bool start_directory_link(Text_sink &out, const Link_directory &dir) {
    if (!dir.known) return false;
    Link_writer w(out);
    start(w);
    w.raw(dir.prefix);
    finish_start(w, !dir.prefix.empty());
    return true;
}

void end_link(Text_sink &out) {
    out.control("\033]8;;\033\\", 7);
}

}  // namespace vek
