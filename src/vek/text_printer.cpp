/*
 * Writes a listing to standard output as text, in the layout settings.format selects. Entries
 * arrive as a whole listing, one at a time, as bare names or as tree lines, and go on to the
 * helpers for each layout; headings, "total" lines and separators are put together here from
 * put_counted calls. Settings are read at each call, except whether names can be copied whole,
 * which is decided once when the printer is made, so the settings must be final by then.
 * make_printer chooses between this printer and the JSON one.
 */
#include "text_printer.h"

#include <cstring>

#include "columns.h"
#include "human.h"
#include "hyperlink.h"
#include "json_printer.h"
#include "line_end.h"
#include "listing.h"
#include "long_format.h"
#include "names.h"
#include "output.h"
#include "positions.h"
#include "settings.h"
#include "translate.h"

namespace vek {

namespace {

class Text_printer final : public Printer {
  public:
    // With print_block_size, total() writes a line even in this format, and its sum needs the
    // whole directory, so entries cannot then go out as they are read.
    bool streams() const override {
        return settings.format == Format::one_per_line && !settings.print_block_size;
    }

    void entries(Listing &l) override {
        switch (settings.format) {
            case Format::one_per_line:
                print_one_per_line(l);
                break;
            case Format::many_per_line:
                print_many_per_line(l);
                break;
            case Format::horizontal:
                print_horizontal(l);
                break;
            case Format::with_commas:
                print_with_commas(l);
                break;
            case Format::long_format:
                print_long_lines(l);
                break;
        }
    }

    void entry(Listing &l, const fileinfo *f) override { print_entry_line(l, f); }

    // Nothing around the name would need the entry: no leading column,
    // icon, link, colour, indicator or position record.
    bool shows_bare_names() const override {
        const Settings &s = settings;
        return streams() && !s.print_inode && !s.print_scontext && !s.print_icons &&
               !s.print_hyperlink && !s.print_with_color && !s.nimbe && !s.tree &&
               s.indicator_style == Indicator_style::none;
    }
    void bare_entry(const char *name) override {
        // With nothing to quote or replace, the name and its line end go out in one call.
        if (names_copied_whole_) {
            put_counted_line(name, strlen(name), line_end());
            return;
        }
        quote_name(&Text_sink::standard_output(), name, &settings.filename_quoting_options,
                   nullptr);
        put_counted(line_end());
    }

    void heading(Listing &l, const char *name, const char *realname) override {
        // The empty line parts a directory from the output before it, so the first heading of this
        // printer gets none.
        if (!first_heading_) put_counted(line_end());
        first_heading_ = false;
        put_nimbe_margin();
        // This push and the one after the name mark its two ends for the position record: the
        // margin has to come before the first, the ':' after the second.
        nimbe_push(subnimbe_obstack);
        Text_sink &out = Text_sink::standard_output();
        const bool link = settings.print_hyperlink && start_directory_link(out, l.links);
        quote_name(&out, realname ? realname : name, &settings.dirname_quoting_options, nullptr);
        if (link) end_link(out);
        nimbe_push(subnimbe_obstack);
        put_counted(':');
        put_counted(line_end());
    }

    void total(std::uintmax_t blocks) override {
        if (settings.format != Format::long_format && !settings.print_block_size) return;
        put_nimbe_margin();
        put_counted(translate("total"));
        put_counted(' ');
        char buf[LONGEST_HUMAN_READABLE + 1];
        // BLOCKS counts units of 512 bytes: 16 of them are 8192 bytes, shown as 8 when
        // output_block_size is 1024 and no unit letters are asked for.
        put_counted(human_readable(blocks, buf, settings.human_output_opts, 512,
                                   settings.output_block_size));
        put_counted(line_end());
    }

    void separator() override { put_counted(line_end()); }

    void end() override {
        if (settings.nimbe) print_nimbe_trailer();
    }

    bool draws_trees() const override { return settings.tree; }
    // Leading columns line up over the whole tree.
    bool aligns_trees() const override {
        return settings.format == Format::long_format || settings.print_inode ||
               settings.print_block_size || settings.print_scontext;
    }
    void tree_line(Listing &l, const Tree_line &line, const Column_widths &widths) override {
        // A span of one over the caller's line lets single lines and batches share the choice of
        // format below.
        tree_lines(l, std::span<const Tree_line>(&line, 1), widths);
    }
    void tree_lines(Listing &l, std::span<const Tree_line> lines,
                    const Column_widths &widths) override {
        if (settings.format == Format::long_format) {
            print_long_tree_lines(l, lines, widths);
            return;
        }
        for (const Tree_line &line : lines)
            print_tree_entry_line(line, widths);
    }

  private:
    bool first_heading_ = true;
    // Whether names are shown as they are, every byte of them.
    const bool names_copied_whole_ =
        !settings.qmark_funny_chars && quotearg_is_identity(&settings.filename_quoting_options);
};

}  // namespace

std::unique_ptr<Printer> make_text_printer() {
    return std::make_unique<Text_printer>();
}

std::unique_ptr<Printer> make_printer(const Settings &s) {
    return s.json ? make_json_printer() : make_text_printer();
}

}  // namespace vek
