// The text printer: the listing as text in one of the five formats, with
// headings, "total" lines and, under -D, the position record.
#pragma once
#include <memory>

#include "printer.h"

namespace vek {

std::unique_ptr<Printer> make_text_printer();

}  // namespace vek
