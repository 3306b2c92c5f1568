// Listing output: one buffered stream, unlocked writes, no per-write error
// checks (a lost write is reported once, at exit).  Every byte of listing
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

// While set, listing text goes into this buffer instead, uncounted: a job
// formats long lines so only when no position record is kept.
extern thread_local std::string *captured_output;

// Sends this thread's listing text to TEXT for the capture's lifetime.
class Output_capture {
  public:
    explicit Output_capture(std::string &text) { captured_output = &text; }
    ~Output_capture() { captured_output = nullptr; }
    Output_capture(const Output_capture &) = delete;
    Output_capture &operator=(const Output_capture &) = delete;
};

// Gives standard output a large buffer when it is not a terminal, and
// standard error a line buffer.
void init_output();

// Copies into the stream's buffer when it has room, as putc does; the
// stream's own code handles a full buffer, a line-buffered terminal (whose
// write end never lies past its write pointer) and errors.
inline void put_bytes(const char *p, std::size_t n) {
    if (std::string *text = captured_output) {
        text->append(p, n);
        return;
    }
    FILE *out = stdout;
    if (out->_IO_write_ptr < out->_IO_write_end &&
        n <= static_cast<std::size_t>(out->_IO_write_end - out->_IO_write_ptr)) {
        memcpy(out->_IO_write_ptr, p, n);
        out->_IO_write_ptr += n;
    } else {
        fwrite_unlocked(p, 1, n, out);
    }
}

inline void put_counted(const char *p, std::size_t n) {
    put_bytes(p, n);
    if (!captured_output) nimbe_pos += n;
}
inline void put_counted(std::string_view text) {
    put_counted(text.data(), text.size());
}
inline void put_counted(char c) {
    if (std::string *text = captured_output) {
        text->push_back(c);
        return;
    }
    putchar_unlocked(c);
    nimbe_pos++;
}
// N spaces; none when N is not positive.
void put_spaces(long n);
// TEXT right-aligned in WIDTH display columns, TEXT_WIDTH being its own.
void put_right_aligned(std::string_view text, int text_width, int width);

inline void put_control(const char *p, std::size_t n) {
    put_bytes(p, n);
}

}  // namespace vek
