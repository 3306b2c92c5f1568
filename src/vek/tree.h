// The tree view (--tree): each directory operand on a line of its own, then
// its entries depth-first in the listing's order, each after the branches
// that lead to it.
#pragma once

namespace vek {

struct Listing;

// Draws every pending directory, an operand each, as a tree; the
// directories are read in the order a recursive listing reads them, and
// in advance as it does.
void list_trees(Listing &l);

}  // namespace vek
