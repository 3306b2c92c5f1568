/*
 * Keeps a set of caller-supplied pointers in a hash table with chained buckets, where the hasher
 * and comparator decide which entries are equal. Lookups, inserts and deletes go through
 * safe_hasher to a bucket head and then along its chain. Inserting may grow the table and deleting
 * may shrink it, both through hash_rehash, which moves the cells with transfer_entries. Emptied
 * overflow cells go onto a free list that allocate_entry draws on before malloc. The counts of
 * used buckets and entries must stay in step with the cells, since resizing and hash_get_first
 * rely on them.
 */
#include "hash.h"

#include <bit>
#include <cstdint>
#include <cstdlib>

namespace vek {

namespace {

// A bucket head lives in the bucket array; collisions chain overflow cells
// behind it.  A null data pointer marks an empty cell.
struct hash_entry {
    void *data;
    // Links the chain of a bucket, or the free list once the cell is spare.
    hash_entry *next;
};

// check_tuning recognises this record by its address and accepts it without testing the values.
constexpr Hash_tuning default_tuning = {0.0f, 1.0f, 0.8f, 1.414f, false};

}  // namespace

struct Hash_table {
    hash_entry *bucket;
    // One past the last bucket; every walk over the array stops here.
    const hash_entry *bucket_limit;
    std::size_t n_buckets;
    // Buckets whose head holds data. This count, not n_entries, is weighed against the tuning
    // thresholds.
    std::size_t n_buckets_used;
    // Heads and overflow cells together.
    std::size_t n_entries;
    // Borrowed, not copied: a caller's record must outlive the table and may change under it,
    // which is why check_tuning runs again before a resize.
    const Hash_tuning *tuning;
    Hash_hasher hasher;
    Hash_comparator comparator;
    // May be null, in which case entries are dropped without being released.
    Hash_data_freer data_freer;
    hash_entry *free_entry_list;  // spare overflow cells, recycled before allocating
};

namespace {

// Sizes at or beyond this cannot come from a float conversion.
constexpr float size_max_as_float = static_cast<float>(SIZE_MAX);

// Heap blocks are aligned, so the low bits of a pointer carry little
// information: rotate them away before taking the remainder.
std::size_t raw_hasher(const void *data, std::size_t n) {
    std::size_t val = reinterpret_cast<std::uintptr_t>(data);
    // With 11 buckets, address 48 rotates to 6 and lands in bucket 6; address 56 goes to bucket 7.
    return std::rotr(val, 3) % n;
}

bool raw_comparator(const void *a, const void *b) {
    return a == b;
}

// Only called with odd candidates of at least 11.  The loop bound is written
// as a division so that it cannot overflow near SIZE_MAX.
bool is_prime(std::size_t candidate) {
    std::size_t divisor = 3;
    // Stops at the first divisor found or once the divisor passes the square root: 121 stops at 11
    // with remainder 0, while 127 runs on to 13 and is prime.
    while (divisor <= candidate / divisor && candidate % divisor != 0)
        divisor += 2;
    return candidate % divisor != 0;
}

std::size_t next_prime(std::size_t candidate) {
    if (candidate < 10) candidate = 10;
    // Makes the candidate odd, so that steps of 2 skip the even numbers.
    candidate |= 1;
    // SIZE_MAX is odd, and adding 2 to it would wrap round to 1, so the search ends there and the
    // caller's limit check refuses the value.
    while (candidate != SIZE_MAX && !is_prime(candidate))
        candidate += 2;
    return candidate;
}

// Returns false, and puts the table back on the default tuning, when the
// caller's record has become unusable.
bool check_tuning(Hash_table *table) {
    const Hash_tuning *tuning = table->tuning;
    if (tuning == &default_tuning) return true;
    const float epsilon = 0.1f;
    // The margin of 0.1 keeps the thresholds clear of their extremes and of each other, so growing
    // really adds buckets and the shrink level stays below the growth level. A NaN in a field
    // fails its comparison and so is rejected too.
    if (epsilon < tuning->growth_threshold && tuning->growth_threshold < 1 - epsilon &&
        1 + epsilon < tuning->growth_factor && 0 <= tuning->shrink_threshold &&
        tuning->shrink_threshold + epsilon < tuning->shrink_factor && tuning->shrink_factor <= 1 &&
        tuning->shrink_threshold + epsilon < tuning->growth_threshold)
        return true;
    table->tuning = &default_tuning;
    return false;
}

// The bucket count for CANDIDATE entries (or buckets), or 0 when impossible.
std::size_t compute_bucket_size(std::size_t candidate, const Hash_tuning *tuning) {
    constexpr std::size_t limit = SIZE_MAX / sizeof(void *);
    if (!tuning->is_n_buckets) {
        // Entries are turned into buckets so that they fill the table only up to the growth
        // threshold: 100 entries at 0.8 give 125, and the next prime is 127.
        float new_candidate = static_cast<float>(candidate) / tuning->growth_threshold;
        // Converting a float beyond the range of size_t is undefined, so this test must come
        // before the cast.
        if (size_max_as_float <= new_candidate) return 0;
        candidate = static_cast<std::size_t>(new_candidate);
    }
    // The prime search never goes down, so an oversized candidate can be
    // refused before the long search.
    if (candidate > limit) return 0;
    candidate = next_prime(candidate);
    if (candidate > limit) return 0;
    return candidate;
}

hash_entry *safe_hasher(const Hash_table *table, const void *entry) {
    std::size_t n = table->hasher(entry, table->n_buckets);
    // A caller's hasher that returns a value outside the array would make the pointer below
    // invalid, so the program stops here instead.
    if (!(n < table->n_buckets)) std::abort();
    return table->bucket + n;
}

// Recycles an overflow cell. It must never be given a bucket head, because heads are part of the
// array and free_spare_entries passes each listed cell to free.
void free_entry(Hash_table *table, hash_entry *entry) {
    entry->data = nullptr;
    entry->next = table->free_entry_list;
    table->free_entry_list = entry;
}

// A recycled cell still holds its old link and a fresh one is uninitialised, so the caller must
// set both fields. Null means malloc failed.
hash_entry *allocate_entry(Hash_table *table) {
    hash_entry *entry = table->free_entry_list;
    if (entry) {
        table->free_entry_list = entry->next;
        return entry;
    }
    return static_cast<hash_entry *>(std::malloc(sizeof(hash_entry)));
}

void free_spare_entries(Hash_table *table) {
    hash_entry *cursor = table->free_entry_list;
    while (cursor) {
        hash_entry *next = cursor->next;
        std::free(cursor);
        cursor = next;
    }
    table->free_entry_list = nullptr;
}

// The stored entry equal to ENTRY, or null; *BUCKET_HEAD gets ENTRY's bucket.
// With DELETE the found entry is also unlinked, its cell recycled.
void *hash_find_entry(Hash_table *table, const void *entry, hash_entry **bucket_head,
                      bool delete_it) {
    hash_entry *bucket = safe_hasher(table, entry);
    *bucket_head = bucket;
    // An empty head means an empty chain, and the comparator must not be handed its null data.
    if (bucket->data == nullptr) return nullptr;

    // Comparing the pointers first spares a comparator call when the very same entry is passed in.
    if (entry == bucket->data || table->comparator(entry, bucket->data)) {
        void *data = bucket->data;
        if (delete_it) {
            // The head cannot be unlinked, as it lies in the array. The second cell is copied over
            // it and recycled instead, so the bucket never has an empty head with a chain behind
            // it.
            if (bucket->next) {
                hash_entry *next = bucket->next;
                *bucket = *next;
                free_entry(table, next);
            } else {
                bucket->data = nullptr;
            }
        }
        return data;
    }

    // The cursor stays one cell behind the one being tested, so that the match can be unlinked
    // through its predecessor.
    for (hash_entry *cursor = bucket; cursor->next; cursor = cursor->next) {
        if (entry == cursor->next->data || table->comparator(entry, cursor->next->data)) {
            void *data = cursor->next->data;
            if (delete_it) {
                hash_entry *next = cursor->next;
                cursor->next = next->next;
                free_entry(table, next);
            }
            return data;
        }
    }
    return nullptr;
}

// Moves SRC's entries into DST.  Overflow cells go first so that the cells
// they free can hold the heads that land on occupied buckets.  Returns false
// when a cell cannot be allocated, leaving SRC consistent.  With SAFE only
// overflow cells move, which never allocates.
bool transfer_entries(Hash_table *dst, Hash_table *src, bool safe) {
    for (hash_entry *bucket = src->bucket; bucket < src->bucket_limit; bucket++) {
        if (bucket->data == nullptr) continue;

        hash_entry *next;
        for (hash_entry *cursor = bucket->next; cursor; cursor = next) {
            void *data = cursor->data;
            hash_entry *new_bucket = safe_hasher(dst, data);
            // Read before the cell is relinked or recycled, since both overwrite its link.
            next = cursor->next;
            if (new_bucket->data) {
                cursor->next = new_bucket->next;
                new_bucket->next = cursor;
            } else {
                new_bucket->data = data;
                dst->n_buckets_used++;
                // The data now sits in a head, so its cell is spare and goes to DST's list, where
                // the head moves below can pick it up.
                free_entry(dst, cursor);
            }
        }
        // The chain has moved away; a link left here would lead into cells that DST now owns.
        bucket->next = nullptr;
        if (safe) continue;

        void *data = bucket->data;
        hash_entry *new_bucket = safe_hasher(dst, data);
        if (new_bucket->data) {
            hash_entry *new_entry = allocate_entry(dst);
            // This head is still in SRC and still counted there, so no entry is lost.
            if (new_entry == nullptr) return false;
            new_entry->data = data;
            new_entry->next = new_bucket->next;
            new_bucket->next = new_entry;
        } else {
            new_bucket->data = data;
            dst->n_buckets_used++;
        }
        // Cleared only after the entry has reached DST, and counted out of SRC at the same time,
        // so the count is right at every exit.
        bucket->data = nullptr;
        src->n_buckets_used--;
    }
    return true;
}

}  // namespace

std::size_t hash_get_n_buckets(const Hash_table *table) {
    return table->n_buckets;
}

std::size_t hash_get_n_buckets_used(const Hash_table *table) {
    return table->n_buckets_used;
}

std::size_t hash_get_n_entries(const Hash_table *table) {
    return table->n_entries;
}

// Measures the longest chain, with the head counted as one; an empty table gives 0.
std::size_t hash_get_max_bucket_length(const Hash_table *table) {
    std::size_t max_bucket_length = 0;
    for (const hash_entry *bucket = table->bucket; bucket < table->bucket_limit; bucket++) {
        if (bucket->data == nullptr) continue;
        std::size_t bucket_length = 0;
        for (const hash_entry *cursor = bucket; cursor; cursor = cursor->next)
            bucket_length++;
        if (bucket_length > max_bucket_length) max_bucket_length = bucket_length;
    }
    return max_bucket_length;
}

// Recounts the cells and compares the totals with the stored counters; it does not check that
// entries are in the right bucket.
bool hash_table_ok(const Hash_table *table) {
    std::size_t n_buckets_used = 0;
    std::size_t n_entries = 0;
    for (const hash_entry *bucket = table->bucket; bucket < table->bucket_limit; bucket++) {
        if (bucket->data == nullptr) continue;
        n_buckets_used++;
        for (const hash_entry *cursor = bucket; cursor; cursor = cursor->next)
            n_entries++;
    }
    return n_buckets_used == table->n_buckets_used && n_entries == table->n_entries;
}

void hash_print_statistics(const Hash_table *table, std::FILE *stream) {
    std::size_t n_entries = hash_get_n_entries(table);
    std::size_t n_buckets = hash_get_n_buckets(table);
    std::size_t n_buckets_used = hash_get_n_buckets_used(table);
    std::size_t max_bucket_length = hash_get_max_bucket_length(table);
    std::fprintf(stream, "# entries:         %lu\n", static_cast<unsigned long>(n_entries));
    std::fprintf(stream, "# buckets:         %lu\n", static_cast<unsigned long>(n_buckets));
    // The division is sound because a table is never created or resized to 0 buckets.
    std::fprintf(stream, "# buckets used:    %lu (%.2f%%)\n",
                 static_cast<unsigned long>(n_buckets_used),
                 (100.0 * static_cast<double>(n_buckets_used)) / static_cast<double>(n_buckets));
    std::fprintf(stream, "max bucket length: %lu\n", static_cast<unsigned long>(max_bucket_length));
}

// Returns the stored pointer, which may differ from ENTRY when the comparator calls the two equal.
void *hash_lookup(const Hash_table *table, const void *entry) {
    const hash_entry *bucket = safe_hasher(table, entry);
    if (bucket->data == nullptr) return nullptr;
    for (const hash_entry *cursor = bucket; cursor; cursor = cursor->next)
        if (entry == cursor->data || table->comparator(entry, cursor->data)) return cursor->data;
    return nullptr;
}

// Entries come in bucket order, which has nothing to do with the order of insertion and changes
// when the table is resized.
void *hash_get_first(const Hash_table *table) {
    if (table->n_entries == 0) return nullptr;
    for (const hash_entry *bucket = table->bucket; bucket < table->bucket_limit; bucket++)
        if (bucket->data) return bucket->data;
    std::abort();  // the counters claim entries that no bucket holds
}

void *hash_get_next(const Hash_table *table, const void *entry) {
    const hash_entry *bucket = safe_hasher(table, entry);
    // Finds its place by pointer identity, not with the comparator, so ENTRY should be the stored
    // pointer itself. At the end of a chain the walk goes on with the next used bucket.
    for (const hash_entry *cursor = bucket; cursor; cursor = cursor->next)
        if (cursor->data == entry && cursor->next) return cursor->next->data;
    while (++bucket < table->bucket_limit)
        if (bucket->data) return bucket->data;
    return nullptr;
}

std::size_t hash_get_entries(const Hash_table *table, void **buffer, std::size_t buffer_size) {
    std::size_t counter = 0;
    for (const hash_entry *bucket = table->bucket; bucket < table->bucket_limit; bucket++) {
        if (bucket->data == nullptr) continue;
        for (const hash_entry *cursor = bucket; cursor; cursor = cursor->next) {
            // A full buffer ends the walk early; a result equal to BUFFER_SIZE therefore does not
            // tell whether more entries remain.
            if (counter >= buffer_size) return counter;
            buffer[counter++] = cursor->data;
        }
    }
    return counter;
}

// The entry at which PROCESSOR returns false is not counted. PROCESSOR must not change the table,
// because the walk follows the current cell's link after it returns.
std::size_t hash_do_for_each(const Hash_table *table, Hash_processor processor,
                             void *processor_data) {
    std::size_t counter = 0;
    for (const hash_entry *bucket = table->bucket; bucket < table->bucket_limit; bucket++) {
        if (bucket->data == nullptr) continue;
        for (const hash_entry *cursor = bucket; cursor; cursor = cursor->next) {
            if (!processor(cursor->data, processor_data)) return counter;
            counter++;
        }
    }
    return counter;
}

// Reducing at every step keeps the value below N_BUCKETS, as safe_hasher demands. "ab" with 11
// buckets: 97 leaves 9, then 9 * 31 + 98 = 377 leaves 3.
std::size_t hash_string(const char *string, std::size_t n_buckets) {
    std::size_t value = 0;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(string); *p; p++)
        value = (value * 31 + *p) % n_buckets;
    return value;
}

// Gives the caller a copy to adjust. Having another address than the default record, it goes
// through the tests in check_tuning.
void hash_reset_tuning(Hash_tuning *tuning) {
    *tuning = default_tuning;
}

Hash_table *hash_initialize(std::size_t candidate, const Hash_tuning *tuning, Hash_hasher hasher,
                            Hash_comparator comparator, Hash_data_freer data_freer) {
    // Without a hasher and comparator the table works on pointer identity alone.
    if (hasher == nullptr) hasher = raw_hasher;
    if (comparator == nullptr) comparator = raw_comparator;

    auto *table = static_cast<Hash_table *>(std::malloc(sizeof(Hash_table)));
    if (table == nullptr) return nullptr;

    if (!tuning) tuning = &default_tuning;
    table->tuning = tuning;
    // Unlike the checks made before a resize, a bad record is refused here and not replaced by the
    // default.
    if (!check_tuning(table)) {
        std::free(table);
        return nullptr;
    }

    table->n_buckets = compute_bucket_size(candidate, tuning);
    if (!table->n_buckets) {
        std::free(table);
        return nullptr;
    }

    // Zeroed memory makes every bucket an empty head without a chain.
    table->bucket = static_cast<hash_entry *>(std::calloc(table->n_buckets, sizeof(hash_entry)));
    if (table->bucket == nullptr) {
        std::free(table);
        return nullptr;
    }
    table->bucket_limit = table->bucket + table->n_buckets;
    table->n_buckets_used = 0;
    table->n_entries = 0;
    table->hasher = hasher;
    table->comparator = comparator;
    table->data_freer = data_freer;
    table->free_entry_list = nullptr;
    return table;
}

// Empties the table but keeps its bucket array; overflow cells go to the free list for later
// inserts.
void hash_clear(Hash_table *table) {
    for (hash_entry *bucket = table->bucket; bucket < table->bucket_limit; bucket++) {
        if (bucket->data == nullptr) continue;
        hash_entry *next;
        for (hash_entry *cursor = bucket->next; cursor; cursor = next) {
            // The data must be released before free_entry clears the pointer to it.
            if (table->data_freer) table->data_freer(cursor->data);
            next = cursor->next;
            free_entry(table, cursor);
        }
        if (table->data_freer) table->data_freer(bucket->data);
        bucket->data = nullptr;
        bucket->next = nullptr;
    }
    table->n_buckets_used = 0;
    table->n_entries = 0;
}

void hash_free(Hash_table *table) {
    // Releases the data in a pass of its own, while the chains are still whole.
    if (table->data_freer && table->n_entries) {
        for (hash_entry *bucket = table->bucket; bucket < table->bucket_limit; bucket++)
            if (bucket->data)
                for (hash_entry *cursor = bucket; cursor; cursor = cursor->next)
                    table->data_freer(cursor->data);
    }

    for (hash_entry *bucket = table->bucket; bucket < table->bucket_limit; bucket++) {
        hash_entry *next;
        // Only overflow cells are freed one by one; the heads go with the array below.
        for (hash_entry *cursor = bucket->next; cursor; cursor = next) {
            next = cursor->next;
            std::free(cursor);
        }
    }
    free_spare_entries(table);
    std::free(table->bucket);
    std::free(table);
}

bool hash_rehash(Hash_table *table, std::size_t candidate) {
    std::size_t new_size = compute_bucket_size(candidate, table->tuning);
    if (!new_size) return false;
    // Nothing to move when the prime comes out the same, and this counts as success.
    if (new_size == table->n_buckets) return true;

    // A temporary table on the stack: only its array and counters are needed, and they are copied
    // into TABLE on success, so the caller's pointer stays valid.
    Hash_table storage;
    Hash_table *new_table = &storage;
    new_table->bucket = static_cast<hash_entry *>(std::calloc(new_size, sizeof(hash_entry)));
    if (new_table->bucket == nullptr) return false;
    new_table->n_buckets = new_size;
    new_table->bucket_limit = new_table->bucket + new_size;
    new_table->n_buckets_used = 0;
    new_table->n_entries = 0;
    new_table->tuning = table->tuning;
    new_table->hasher = table->hasher;
    new_table->comparator = table->comparator;
    new_table->data_freer = table->data_freer;
    // The spare cells go along, so that the move can use them before it allocates. During the
    // transfer only the new table's list is up to date.
    new_table->free_entry_list = table->free_entry_list;

    if (transfer_entries(new_table, table, false)) {
        std::free(table->bucket);
        table->bucket = new_table->bucket;
        table->bucket_limit = new_table->bucket_limit;
        table->n_buckets = new_table->n_buckets;
        table->n_buckets_used = new_table->n_buckets_used;
        // n_entries is not copied, because the move does not change how many entries TABLE holds.
        table->free_entry_list = new_table->free_entry_list;
        return true;
    }

    // A cell could not be allocated midway.  Moving everything back only
    // frees cells or reuses the ones freed, so it cannot fail; overflow cells
    // go first for that reason.
    table->free_entry_list = new_table->free_entry_list;
    // The first pass moves only overflow cells, the second the heads, which can then take the
    // cells set free.
    if (!(transfer_entries(table, new_table, true) && transfer_entries(table, new_table, false)))
        std::abort();
    std::free(new_table->bucket);
    return false;
}

// Returns 1 when ENTRY was stored, 0 when an equal one was there already and -1 when memory or
// size limits prevent it. *MATCHED_ENT is written only in the case of 0.
int hash_insert_if_absent(Hash_table *table, const void *entry, const void **matched_ent) {
    if (!entry) std::abort();  // null marks an empty cell, so it cannot be stored

    hash_entry *bucket;
    if (void *data = hash_find_entry(table, entry, &bucket, false)) {
        if (matched_ent) *matched_ent = data;
        return 0;
    }

    // Growth looks at used buckets only: entries piling up in a few buckets
    // point at the hasher, and more buckets would not help.
    if (static_cast<float>(table->n_buckets_used) >
        table->tuning->growth_threshold * static_cast<float>(table->n_buckets)) {
        // This may switch the table to the default tuning, so the threshold is tested again before
        // any work is done.
        check_tuning(table);
        if (static_cast<float>(table->n_buckets_used) >
            table->tuning->growth_threshold * static_cast<float>(table->n_buckets)) {
            const Hash_tuning *tuning = table->tuning;
            float candidate = static_cast<float>(table->n_buckets) * tuning->growth_factor;
            // compute_bucket_size will divide by the threshold, so it is multiplied in here. With
            // 11 buckets, threshold 0.8 and factor 1.414 the candidate is 12, which becomes 15 and
            // then the prime 17.
            if (!tuning->is_n_buckets) candidate *= tuning->growth_threshold;
            if (size_max_as_float <= candidate) return -1;
            if (!hash_rehash(table, static_cast<std::size_t>(candidate))) return -1;
            // The old bucket pointer refers to the freed array, so the bucket is looked up anew.
            // Finding the entry now would mean the hasher or comparator is inconsistent.
            if (hash_find_entry(table, entry, &bucket, false) != nullptr) std::abort();
        }
    }

    if (bucket->data) {
        hash_entry *new_entry = allocate_entry(table);
        if (new_entry == nullptr) return -1;
        new_entry->data = const_cast<void *>(entry);
        // The new cell goes right behind the head, so no walk to the end of the chain is needed,
        // and n_buckets_used stays as it is.
        new_entry->next = bucket->next;
        bucket->next = new_entry;
        table->n_entries++;
        return 1;
    }

    bucket->data = const_cast<void *>(entry);
    table->n_entries++;
    table->n_buckets_used++;
    return 1;
}

int hash_insert0(Hash_table *table, const void *entry, const void **matched_ent) {
    return hash_insert_if_absent(table, entry, matched_ent);
}

// Returns the equal entry already stored, or ENTRY itself once inserted. A caller that allocated
// ENTRY can compare the two pointers to see whether its own is in use.
void *hash_insert(Hash_table *table, const void *entry) {
    const void *matched_ent;
    int err = hash_insert_if_absent(table, entry, &matched_ent);
    if (err == -1) return nullptr;
    return const_cast<void *>(err == 0 ? matched_ent : entry);
}

// Returns the removed pointer without calling data_freer, so releasing it is up to the caller.
void *hash_delete(Hash_table *table, const void *entry) {
    hash_entry *bucket;
    void *data = hash_find_entry(table, entry, &bucket, true);
    if (!data) return nullptr;

    table->n_entries--;
    // Only a bucket that has just become empty lowers the used count, so only then can shrinking
    // be due.
    if (!bucket->data) {
        table->n_buckets_used--;
        // The comparison is strict, so a shrink threshold of 0 means the table never shrinks.
        if (static_cast<float>(table->n_buckets_used) <
            table->tuning->shrink_threshold * static_cast<float>(table->n_buckets)) {
            check_tuning(table);
            if (static_cast<float>(table->n_buckets_used) <
                table->tuning->shrink_threshold * static_cast<float>(table->n_buckets)) {
                const Hash_tuning *tuning = table->tuning;
                float candidate = static_cast<float>(table->n_buckets) * tuning->shrink_factor;
                if (!tuning->is_n_buckets) candidate *= tuning->growth_threshold;
                // A failed shrink is harmless, but memory is short: give
                // back the spare cells.
                if (!hash_rehash(table, static_cast<std::size_t>(candidate)))
                    free_spare_entries(table);
            }
        }
    }
    return data;
}

}  // namespace vek
