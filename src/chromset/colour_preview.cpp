#include "colour_preview.h"

#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>

#include "translate.h"

namespace vek {

namespace {

// What the preview shows for each slot: a sample name to colour, or (for the
// slots that make up the sequences around names) a note in parentheses.
struct Slot_sample {
    const char *text;
    bool colors_names;
};

// clang-format off
constexpr Slot_sample slot_samples[] = {
    {N_("(written before every colour sequence)"), false},  // C_LEFT
    {N_("(written after every colour sequence)"), false},   // C_RIGHT
    {N_("(ends a coloured name)"), false},                  // C_END
    {N_("(the sequence that resets the colours)"), false},  // C_RESET
    {N_("normal text"), true},                              // C_NORM
    {N_("file"), true},                                     // C_FILE
    {N_("directory"), true},                                // C_DIR
    {N_("symbolic link"), true},                            // C_LINK
    {N_("named pipe"), true},                               // C_FIFO
    {N_("socket"), true},                                   // C_SOCK
    {N_("block device"), true},                             // C_BLK
    {N_("character device"), true},                         // C_CHR
    {N_("missing link target"), true},                      // C_MISSING
    {N_("orphaned link"), true},                            // C_ORPHAN
    {N_("program"), true},                                  // C_EXEC
    {N_("door"), true},                                     // C_DOOR
    {N_("set-user-ID program"), true},                      // C_SETUID
    {N_("set-group-ID program"), true},                     // C_SETGID
    {N_("sticky directory"), true},                         // C_STICKY
    {N_("other-writable directory"), true},                 // C_OTHER_WRITABLE
    {N_("sticky other-writable directory"), true},          // C_STICKY_OTHER_WRITABLE
    {N_("program with capabilities"), true},                // C_CAP
    {N_("file with several hard links"), true},             // C_MULTIHARDLINK
    {N_("(clears to the end of the line)"), false},         // C_CLR_TO_EOL
};
// clang-format on
static_assert(std::size(slot_samples) == n_indicators);

// BYTES with every control character shown as '?'.
std::string printable(std::string_view bytes) {
    std::string shown(bytes);
    for (char &c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return shown;
}

class Preview {
  public:
    explicit Preview(const Colour_scheme &scheme) {
        for (int slot = 0; slot < n_indicators; slot++) {
            const bin_str &builtin = builtin_indicators[static_cast<std::size_t>(slot)];
            if (const std::optional<Colour_field> &field =
                    scheme.slots[static_cast<std::size_t>(slot)])
                table_[static_cast<std::size_t>(slot)] = field->bytes;
            else if (builtin.string)
                table_[static_cast<std::size_t>(slot)] = std::string(builtin.string, builtin.len);
        }
    }

    // One line: NAME and the VALUE as written padded to their columns, then
    // SAMPLE, coloured by SEQUENCE unless it is null.
    void line(std::string_view name, std::string_view value, std::string_view sample,
              const std::string *sequence) const {
        std::string text = printable(name);
        pad(&text, 24);
        text += printable(value);
        pad(&text, 40);
        if (sequence) {
            text += at(C_LEFT) + *sequence + at(C_RIGHT);
            text += sample;
            text += table_[C_END] ? *table_[C_END] : at(C_LEFT) + at(C_RESET) + at(C_RIGHT);
        } else {
            text += sample;
        }
        text += '\n';
        fwrite(text.data(), 1, text.size(), stdout);
    }

  private:
    static void pad(std::string *text, std::size_t column) {
        text->append(text->size() < column ? column - text->size() : 2, ' ');
    }
    std::string at(indicator_no slot) const { return table_[slot].value_or(std::string()); }

    std::array<std::optional<std::string>, n_indicators> table_;
};

}  // namespace

void print_color_preview(const Colour_scheme &scheme) {
    const Preview preview(scheme);
    for (int i = 0; i < n_indicators; i++) {
        const auto slot = static_cast<indicator_no>(i);
        const std::optional<Colour_field> &field = scheme.slots[static_cast<std::size_t>(i)];
        if (!field) continue;
        const Slot_sample &sample = slot_samples[i];
        const char *text = translate(sample.text);
        if (!sample.colors_names) {
            preview.line(slot_keyword(slot), field->text, text, nullptr);
        } else if (slot == C_LINK && field->bytes == "target") {
            preview.line(slot_keyword(slot), field->text,
                         std::string(text) + ' ' + translate("(coloured as its target)"), nullptr);
        } else {
            preview.line(slot_keyword(slot), field->text, text, &field->bytes);
        }
    }
    for (const Suffix_rule &rule : scheme.rules) {
        const std::string &suffix = rule.suffix.bytes;
        // A suffix such as ".tar" or "~" ends a sample name; "README" is one.
        const bool ends_a_name = suffix.empty() || !isalnum(static_cast<unsigned char>(suffix[0]));
        const std::string sample = (ends_a_name ? translate("name") : "") + printable(suffix);
        preview.line('*' + rule.suffix.text, rule.value.text, sample, &rule.value.bytes);
    }
}

}  // namespace vek
