// Terminal hyperlinks around entry names (--hyperlink): each name between
// ESC ] 8 ; ; file://HOST/PATH ESC \ and ESC ] 8 ; ; ESC \, where PATH is
// the entry's absolute path without "." or empty components, links not
// resolved, and every byte outside A-Z a-z 0-9 - . _ ~ / written as %XX.
// The sequences are control text: never counted, so they take no columns
// and no place in the position record.
#pragma once

namespace vek {

// At start-up, on the main thread: the host name and the working directory.
void init_hyperlinks();
// On the main thread, before the entries of DIRNAME ("" for the operands)
// are written.
void prepare_link_directory(const char *dirname);

// On any thread while the entries are written: starts the link to NAME in
// the listed directory; false, writing nothing, when its absolute path is
// not known (the working directory could not be found).
bool start_entry_link(const char *name);
// The same for the listed directory itself, as its heading names it.
bool start_directory_link();
void end_link();

}  // namespace vek
