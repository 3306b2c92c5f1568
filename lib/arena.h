// A bump allocator for many small objects that die together: blocks are
// carved in order and never move, so pointers into them stay valid until
// the arena is reset; a reset keeps one block as large as all the blocks
// were, for the next round.
// Allocation failure ends the program through xalloc_die.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

namespace vek {

class Arena {
  public:
    Arena() = default;
    Arena(const Arena &) = delete;
    Arena &operator=(const Arena &) = delete;
    ~Arena();

    // SIZE bytes aligned to ALIGN (a power of two no larger than 16).
    void *allocate(std::size_t size, std::size_t align = alignof(std::max_align_t)) {
        char *p = next_ + (-reinterpret_cast<std::uintptr_t>(next_) & (align - 1));
        if (size <= static_cast<std::size_t>(end_ - p)) {
            next_ = p + size;
            return p;
        }
        return allocate_slow(size, align);
    }

    // A NUL-terminated copy of TEXT.
    char *copy(std::string_view text) {
        char *p = static_cast<char *>(allocate(text.size() + 1, 1));
        memcpy(p, text.data(), text.size());
        p[text.size()] = '\0';
        return p;
    }

    template <typename T>
    T *make() {
        return new (allocate(sizeof(T), alignof(T))) T{};
    }

    // Forgets every allocation.
    void reset() {
        if (blocks_.size() <= 1) {
            next_ = blocks_.empty() ? nullptr : blocks_[0].data;
            return;
        }
        reset_blocks();
    }

    // Bytes held in blocks, used or not.
    std::size_t capacity() const;

  private:
    void *allocate_slow(std::size_t size, std::size_t align);
    void reset_blocks();

    struct Block {
        char *data;
        std::size_t size;
    };
    std::vector<Block> blocks_;
    char *next_ = nullptr;
    char *end_ = nullptr;
};

}  // namespace vek
