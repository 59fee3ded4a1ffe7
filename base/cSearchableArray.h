// Search tables. cSearchableArray keeps named objects sorted by name for binary search, with an
// optional second list of the same objects in descending sort-key order (the order in which
// modules save their properties and children). A name added twice is made unique by counting up
// its trailing number, keeping its digit count: Unnamed, Unnamed1, Unnamed2; Box007, Box008.
// cHashTable spreads cHashObjects over buckets by the hash of their names.
// None of these takes a lock; callers that share one between threads keep them apart.
#pragma once
#include <cstdint>

#include "base/cArray.h"
#include "base/cSortable.h"
#include "base/cString.h"

class cSearchableArray {
 public:
  QV_POOLED("base\\cSearchableArray")

  cSearchableArray() = default;
  cSearchableArray(const cSearchableArray&) = delete;
  cSearchableArray& operator=(const cSearchableArray&) = delete;
  ~cSearchableArray();

  // Index of the object with an equal name, else the index where the name would go; -1 when empty.
  int32_t FindIndex(const cString& name) const;
  int32_t FindIndex(const char* name) const;
  cSearchable* Find(const cString& name) const;
  cSearchable* Find(const char* name) const { return Find(cString(name)); }
  // Renames the object while its name is taken, then inserts it at its sorted place.
  void Add(cSearchable* object);
  // The name Add gives an object called `name`: the name itself when no object holds it, else the
  // first of its successors (NextUniqueName) that none holds. The runs of taken successors it
  // walks are remembered until something leaves the table, so that adding one name n times costs
  // n log n rather than n squared.
  cString FirstFreeName(const cString& name);
  // Writes the name field directly (not through SetName), then Add.
  void AddNamed(cSearchable* object, const cString& name);
  // Inserts at the sorted place without renaming: an equal name goes after those already there.
  // For lists that hold objects named by another table (a body's connections, the physics lists),
  // where a rename would unsort that table.
  void AddKeepName(cSearchable* object);
  // Index of that very object among the entries of its current name, -1 when none of them is it.
  // Only for tables kept sorted under renames (no search beyond the name's run).
  int32_t FindObject(const cSearchable* object) const;
  // Removes that very object, found by its name or, when it was renamed behind the table's back,
  // by identity. Answers whether it was held.
  bool Remove(cSearchable* object);
  // Removes the object with exactly this name, if any.
  void RemoveByName(const cString& name);
  // Both counts 0; objects, storage and flags stay.
  void Clear();
  // Deletes every object through its virtual destructor, then Clear.
  void DeleteAll();
  void EnableOrder();
  void SortOrder();
  cSearchable* GetOrdered(int32_t index);

  int32_t GetCount() const { return byName.count; }
  cSearchable* operator[](int32_t index) const { return byName.items[index]; }
  cSearchable* Get(int32_t index) const { return byName.items[index]; }

  cArray<cSearchable*> byName;
  cArray<cSearchable*> byKey;
  bool orderEnabled = false;
  bool orderSorted = false;

 private:
  struct NameRuns;
  void ForgetNameRuns();
  NameRuns* nameRuns_ = nullptr;  // made on the first taken name
};

// The name a table gives an object whose name is taken: the trailing decimal number counted up by
// one, keeping at least its digit count (Unnamed -> Unnamed1, Box007 -> Box008, 99 -> 100).
cString NextUniqueName(const cString& name);

// h = h * 31 + c over the characters, c taken as a signed byte, 32-bit wrap-around.
uint32_t HashString(const cString& text);
uint32_t HashString(const char* text);

class cHashObject : public cSearchable {
 public:
  // Recomputed from the current name every time: the name may change behind the table.
  uint32_t GetHash() {
    if (hashDirty) hash = HashString(name);
    return hash;
  }

  uint32_t hash = 0;
  bool hashDirty = true;
};

class cHashTable {
 public:
  QV_POOLED("base\\cHashTable")

  cHashTable();
  cHashTable(const cHashTable&) = delete;
  cHashTable& operator=(const cHashTable&) = delete;
  ~cHashTable();

  void Add(cHashObject* object);
  cHashObject* Find(const cString& name) const;
  // The same without making a string.
  cHashObject* Find(const char* name) const;
  // Removes that very object from the bucket of its current name (or, after a rename, from
  // whichever bucket holds it). Answers whether it was held.
  bool Remove(cHashObject* object);
  void SetBucketCount(int32_t n);
  // Deletes every object, destroys every bucket and leaves zero buckets: SetBucketCount must
  // follow before the next Add or Find.
  void DeleteAll();

  int32_t GetBucketCount() const { return buckets.count; }
  // Null while the bucket has never held an object.
  cSearchableArray* GetBucket(int32_t index) const { return buckets.items[index]; }
  // Objects over all buckets.
  int32_t GetObjectCount() const;

  cArray<cSearchableArray*> buckets;
  cSearchableArray rehashList;
};
