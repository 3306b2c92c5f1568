#include "arena.h"

#include <algorithm>
#include <cstdlib>

#include "xalloc_die.h"
#include "xmalloc.h"

namespace vek {

namespace {

// The first block; each new block doubles the last, so a directory of any
// size needs only a logarithmic number of them.
constexpr std::size_t first_block_size = 16 * 1024;

}  // namespace

Arena::~Arena() {
    for (const Block &b : blocks_)
        free(b.data);
}

void *Arena::allocate_slow(std::size_t size, std::size_t align) {
    std::size_t block_size = blocks_.empty() ? first_block_size : blocks_.back().size * 2;
    if (size > SIZE_MAX - align) xalloc_die();
    block_size = std::max(block_size, size + align);
    char *data = static_cast<char *>(xmalloc(block_size));
    blocks_.push_back({data, block_size});
    next_ = data;
    end_ = data + block_size;
    return allocate(size, align);
}

void Arena::reset_blocks() {
    // One block as large as all of them, so that a listing of the same size
    // fits in it next time.
    const std::size_t total = capacity();
    for (const Block &b : blocks_)
        free(b.data);
    blocks_.clear();
    char *data = static_cast<char *>(xmalloc(total));
    blocks_.push_back({data, total});
    next_ = data;
    end_ = data + total;
}

std::size_t Arena::capacity() const {
    std::size_t total = 0;
    for (const Block &b : blocks_)
        total += b.size;
    return total;
}

}  // namespace vek
