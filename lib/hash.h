// Chained hash table of caller-owned pointers with a prime number of buckets.
// Insertion refuses duplicates; growth depends on the number of buckets used.
// Allocation failures are reported by result and leave the table consistent;
// a hasher result out of range or a null entry aborts the program.
#pragma once
#include <cstddef>
#include <cstdio>

namespace vek {

struct Hash_table;

// How a table grows and shrinks.  The table keeps a pointer to the record, so
// it must outlive the table; a record found invalid later is replaced by the
// default tuning.
struct Hash_tuning {
    float shrink_threshold;  // shrink when the used share of buckets falls below
    float shrink_factor;     // share of the bucket count kept when shrinking
    float growth_threshold;  // grow when the used share of buckets exceeds
    float growth_factor;     // multiplier of the bucket count when growing
    bool is_n_buckets;       // sizes count buckets rather than entries
};

using Hash_hasher = std::size_t (*)(const void *entry, std::size_t n_buckets);
using Hash_comparator = bool (*)(const void *a, const void *b);
using Hash_data_freer = void (*)(void *entry);
using Hash_processor = bool (*)(void *entry, void *processor_data);

// Returns null when memory runs out or the tuning is invalid.  A null tuning
// means the default (grow by about 1.414 past 80% used, never shrink), a null
// hasher hashes the pointer value, a null comparator compares pointers.
Hash_table *hash_initialize(std::size_t candidate, const Hash_tuning *tuning, Hash_hasher hasher,
                            Hash_comparator comparator, Hash_data_freer data_freer);
// The stored entry equal to ENTRY, ENTRY itself once inserted, or null.
void *hash_insert(Hash_table *table, const void *entry);
// 1 when ENTRY was inserted, 0 when an equal entry is stored (then put in
// *MATCHED_ENT unless MATCHED_ENT is null), -1 when memory runs out.
int hash_insert_if_absent(Hash_table *table, const void *entry, const void **matched_ent);
// The older name of hash_insert_if_absent.
int hash_insert0(Hash_table *table, const void *entry, const void **matched_ent);
// Removes and returns the stored entry equal to ENTRY, or returns null.
void *hash_delete(Hash_table *table, const void *entry);
// The stored entry equal to ENTRY, or null.
void *hash_lookup(const Hash_table *table, const void *entry);

std::size_t hash_get_n_entries(const Hash_table *table);
std::size_t hash_get_n_buckets(const Hash_table *table);
std::size_t hash_get_n_buckets_used(const Hash_table *table);
// The most entries held by one bucket; 0 for an empty table.
std::size_t hash_get_max_bucket_length(const Hash_table *table);
// Whether a recount of entries and used buckets agrees with the counters.
bool hash_table_ok(const Hash_table *table);
// Writes the counters and the longest bucket to STREAM, four lines.
void hash_print_statistics(const Hash_table *table, std::FILE *stream);

// Iteration in bucket order; the table must not change meanwhile.
void *hash_get_first(const Hash_table *table);
void *hash_get_next(const Hash_table *table, const void *entry);
// Copies up to BUFFER_SIZE entries into BUFFER and returns how many.
std::size_t hash_get_entries(const Hash_table *table, void **buffer, std::size_t buffer_size);
// Calls PROCESSOR on each entry until it returns false; returns the number of
// calls that returned true.
std::size_t hash_do_for_each(const Hash_table *table, Hash_processor processor,
                             void *processor_data);

// A hasher for strings: the bytes in base 31, modulo N_BUCKETS.
std::size_t hash_string(const char *string, std::size_t n_buckets);
// Fills TUNING with the default values.
void hash_reset_tuning(Hash_tuning *tuning);

// Frees every entry with the data freer and empties the table, keeping its
// bucket count.
void hash_clear(Hash_table *table);
// Frees every entry with the data freer, then the table itself.
void hash_free(Hash_table *table);
// Resizes to suit CANDIDATE; false, with the table unchanged, when the size is
// impossible or memory runs out.
bool hash_rehash(Hash_table *table, std::size_t candidate);

}  // namespace vek
