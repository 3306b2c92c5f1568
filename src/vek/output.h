// Listing output: one buffered stream, unlocked writes; the first write
// the stream cannot make ends the run, reported as at exit.  Every byte of listing
// text goes through put_counted, which also advances nimbe_pos, the offset
// the editor position record is made of.  The one exception is terminal
// control sequences (colour), written with put_control and never counted:
// the record describes the text without them.
#pragma once
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace vek {

// Bytes of listing text written to standard output so far.
extern std::size_t nimbe_pos;

// Gives standard output a large buffer when it is not a terminal, and
// standard error a line buffer.
void init_output();

// The first write to fail ends the run: "write error", status 2.
[[noreturn]] void stop_after_write_error();

// The N bytes at P when the stream's buffer has no room for them.
void put_bytes_without_room(const char *p, std::size_t n);

// Copies into the stream's buffer when it has room, as putc does; the
// stream's own code handles a full buffer, a line-buffered terminal (whose
// write end never lies past its write pointer) and errors.
inline void put_bytes(const char *p, std::size_t n) {
    FILE *out = stdout;
    if (out->_IO_write_ptr < out->_IO_write_end &&
        n <= static_cast<std::size_t>(out->_IO_write_end - out->_IO_write_ptr)) {
        memcpy(out->_IO_write_ptr, p, n);
        out->_IO_write_ptr += n;
    } else {
        put_bytes_without_room(p, n);
    }
}

inline void put_counted(const char *p, std::size_t n) {
    put_bytes(p, n);
    nimbe_pos += n;
}
inline void put_counted(std::string_view text) {
    put_counted(text.data(), text.size());
}
inline void put_counted(char c) {
    FILE *out = stdout;
    if (out->_IO_write_ptr < out->_IO_write_end)
        *out->_IO_write_ptr++ = c;
    else if (putchar_unlocked(c) == EOF || ferror_unlocked(out))
        stop_after_write_error();
    nimbe_pos++;
}
// The N bytes at P and then END, with one check for room.
inline void put_counted_line(const char *p, std::size_t n, char end) {
    FILE *out = stdout;
    if (out->_IO_write_ptr < out->_IO_write_end &&
        n < static_cast<std::size_t>(out->_IO_write_end - out->_IO_write_ptr)) {
        memcpy(out->_IO_write_ptr, p, n);
        out->_IO_write_ptr[n] = end;
        out->_IO_write_ptr += n + 1;
        nimbe_pos += n + 1;
    } else {
        put_counted(p, n);
        put_counted(end);
    }
}
// N spaces; none when N is not positive.
void put_spaces(long n);
// TEXT right-aligned in WIDTH display columns, TEXT_WIDTH being its own.
void put_right_aligned(std::string_view text, int text_width, int width);

inline void put_control(const char *p, std::size_t n) {
    put_bytes(p, n);
}

// Where the text of names, links and lines goes: standard output, counted
// (the main thread's), or the buffer of the job that formats them, which
// the main thread writes in its turn. A job's sink records no position and
// flushes nothing.
class Text_sink {
  public:
    // Standard output; the main thread's alone.
    static Text_sink &standard_output();
    explicit Text_sink(std::string &buffer) : buffer_(&buffer) {}
    Text_sink(const Text_sink &) = delete;
    Text_sink &operator=(const Text_sink &) = delete;

    void put(const char *p, std::size_t n) {
        if (buffer_)
            buffer_->append(p, n);
        else
            put_counted(p, n);
    }
    void put(std::string_view text) { put(text.data(), text.size()); }
    void put(char c) {
        if (buffer_)
            buffer_->push_back(c);
        else
            put_counted(c);
    }
    // Terminal control text: never counted.
    void control(const char *p, std::size_t n) {
        if (buffer_)
            buffer_->append(p, n);
        else
            put_control(p, n);
    }

  private:
    Text_sink() = default;
    std::string *buffer_ = nullptr;
};

}  // namespace vek
