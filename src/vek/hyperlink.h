// Terminal hyperlinks around entry names (--hyperlink): each name between
// ESC ] 8 ; ; file://HOST/PATH ESC \ and ESC ] 8 ; ; ESC \, where PATH is
// the entry's absolute path without "." or empty components, links not
// resolved, and every byte outside A-Z a-z 0-9 - . _ ~ / written as %XX.
// The sequences are control text: never counted, so they take no columns
// and no place in the position record.
#pragma once
#include <string>

namespace vek {

class Text_sink;

// The absolute path, encoded, of the directory whose entries are written.
struct Link_directory {
    std::string prefix;  // empty for "/"
    bool known = false;  // false when the working directory could not be found
};

// At start-up, on the main thread: the host name and the working directory.
void init_hyperlinks();
// On the main thread: the link directory of DIRNAME ("" for the operands).
Link_directory link_directory(const char *dirname);

// On any thread while the entries are written: starts the link to NAME in
// DIR, written to OUT; false, writing nothing, when its absolute path is
// not known.
bool start_entry_link(Text_sink &out, const Link_directory &dir, const char *name);
// The same for the listed directory itself, as its heading names it.
bool start_directory_link(Text_sink &out, const Link_directory &dir);
void end_link(Text_sink &out);

}  // namespace vek
