// The JSON printer (--json): one JSON object a listed entry, on a line of
// its own (JSON Lines), in the listing's order, carrying every field of the
// long format, the time stamps and the link's target type.
#pragma once
#include <memory>

namespace vek {

class Printer;

std::unique_ptr<Printer> make_json_printer();

}  // namespace vek
