/*
 * Implements name lookup on sorted pointer arrays and a hash table built from them. FindIndex does
 * the binary search behind finding, adding and removing, so it depends on byName staying in
 * CompareNames order. Add gets a free name from FirstFreeName when the name is taken, then
 * inserts; the optional byKey list is only marked unsorted and is sorted when GetOrdered next
 * needs it. cHashTable picks a bucket by name hash modulo the bucket count and leaves the rest to
 * that bucket's cSearchableArray. Destroying either table leaves the objects alive; DeleteAll is
 * what deletes them.
 */
#include "base/cSearchableArray.h"

#include <cstring>
#include <new>
#include <string>
#include <unordered_map>

#include "base/MemoryManager.h"

namespace {
// strcmp's order (bytes as unsigned), inline: the tables compare short names very often.
inline int CompareNames(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const unsigned char ca = static_cast<unsigned char>(*a);
    const unsigned char cb = static_cast<unsigned char>(*b);
    // Unsigned comparison puts a byte such as 0xE9 after 'z'; as a signed char it would sort
    // before every ASCII letter.
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
  }
}
}  // namespace

// Counted on the digits themselves, so a run of any length never overflows.
cString NextUniqueName(const cString& name) {
  const char* text = name.CStr();
  const int32_t length = static_cast<int32_t>(std::strlen(text));
  int32_t runStart = length;
  while (runStart > 0 && text[runStart - 1] >= '0' && text[runStart - 1] <= '9') --runStart;
  if (runStart == length) return cString::ConcatText(name.Left(length), "1");
  cString digits = name.Mid(runStart, length - runStart);
  char* d = digits.GetBuffer();
  int32_t i = length - runStart - 1;
  // Adds one with carry from the last digit: in Box199 both nines become 0 and the 1 becomes 2,
  // giving Box200.
  for (; i >= 0; --i) {
    if (d[i] != '9') {
      ++d[i];
      break;
    }
    d[i] = '0';
  }
  cString result = name.Left(runStart);
  // The carry ran off the front, so all digits were nines: 99 has become 00 and needs a leading 1
  // to make 100.
  if (i < 0) result.AppendChar('1');
  result.Append(digits);
  return result;
}

// For each family of successors (a stem and the digit count its number starts with), the lowest
// and highest number of a run of names known to be taken, from one to the next without a gap.
// Within a family a longer number is a larger one, and numbers of one length compare as text.
struct cSearchableArray::NameRuns {
  // Both ends are digit text without the stem. With Box007 to Box009 taken, low is 007 and high is
  // 009.
  struct Run {
    std::string low;
    std::string high;
  };
  std::unordered_map<std::string, Run> runs;
};

namespace {

bool NumberNotAbove(const std::string& a, const std::string& b) {
  // A successor gains a digit only by carrying past all nines, so 999 is below 1000 although it is
  // greater as text. At equal length, leading zeros keep text order and numeric order the same.
  return a.size() != b.size() ? a.size() < b.size() : a <= b;
}

}  // namespace

cSearchableArray::~cSearchableArray() {
  byName.Free();
  byKey.Free();
  delete nameRuns_;
}

// A departing object can leave a gap inside a run, and FirstFreeName would skip over the freed
// name. All runs are dropped rather than searching for the affected one.
void cSearchableArray::ForgetNameRuns() {
  if (nameRuns_) nameRuns_->runs.clear();
}

cString cSearchableArray::FirstFreeName(const cString& name) {
  if (!Find(name)) return name;
  const char* text = name.CStr();
  const size_t length = std::strlen(text);
  size_t runStart = length;
  while (runStart > 0 && text[runStart - 1] >= '0' && text[runStart - 1] <= '9') --runStart;
  // Every successor keeps the stem and at least this many digits.
  const std::string stem(text, runStart);
  const std::string number(text + runStart, length - runStart);
  // Box007 gives 3:Box and Box7 gives 1:Box. They count through different names, Box008 and Box8,
  // so they must not share a run.
  const std::string family = std::to_string(number.size()) + ":" + stem;

  NameRuns::Run* known = nullptr;
  if (nameRuns_) {
    auto it = nameRuns_->runs.find(family);
    // If the number lies within the run, every successor up to high is taken and the walk can
    // start after high. With 007 to 009 known, another Box007 tries Box010 first.
    if (it != nameRuns_->runs.end() && NumberNotAbove(it->second.low, number) &&
        NumberNotAbove(number, it->second.high))
      known = &it->second;
  }
  std::string lastTaken = known ? known->high : number;
  cString candidate = NextUniqueName(known ? cString((stem + lastTaken).c_str()) : name);
  while (Find(candidate)) {
    // Counting up never touches the stem, so the digits of each candidate start at the same
    // offset.
    lastTaken.assign(candidate.CStr() + runStart);
    candidate = NextUniqueName(candidate);
  }

  if (!nameRuns_) nameRuns_ = new (std::nothrow) NameRuns;
  // Without memory for the runs the answer is the same; later calls just walk further.
  if (nameRuns_) {
    NameRuns::Run& run = nameRuns_->runs[family];
    // A number outside the remembered run replaces that run with the one just walked. A number
    // inside it keeps low, and only high moves up.
    if (!known) run.low = number;
    run.high = lastTaken;
  }
  return candidate;
}

// A miss returns the insertion place: for D among A, C, E it is 2, and for a name beyond the last
// it equals the count. Callers must therefore check the range and compare the name found there.
// Among equal names, any one of them may be hit.
int32_t cSearchableArray::FindIndex(const char* name) const {
  if (byName.count == 0) return -1;
  if (!name) name = "";
  int32_t low = 0;
  int32_t high = byName.count - 1;
  while (low <= high) {
    const int32_t middle = (low + high) / 2;
    const int c = CompareNames(name, byName.items[middle]->name.CStr());
    if (c > 0) {
      low = middle + 1;
    } else if (c == 0) {
      return middle;
    } else {
      high = middle - 1;
    }
  }
  return low;
}

int32_t cSearchableArray::FindIndex(const cString& name) const { return FindIndex(name.CStr()); }

cSearchable* cSearchableArray::Find(const cString& name) const {
  const int32_t i = FindIndex(name);
  if (i < 0 || i >= byName.count) return nullptr;
  cSearchable* object = byName.items[i];
  return cString::Equals(object->name, name) ? object : nullptr;
}

void cSearchableArray::Add(cSearchable* object) {
  if (!object) return;
  int32_t index = FindIndex(object->name);
  if (index >= 0 && index < byName.count && cString::Equals(byName.items[index]->name, object->name)) {
    // Writes the field directly, so SetName is not called. The new name sorts elsewhere, hence the
    // second search.
    object->name = FirstFreeName(object->name);
    index = FindIndex(object->name);
  }
  // FindIndex answers -1 for an empty table; this turns it into position 0.
  if (index < 0 || index > byName.count) index = byName.count;
  if (!byName.InsertAt(index, object)) return;
  if (orderEnabled) {
    byKey.Add(object);
    // Sorting is put off, so a series of additions costs one sort at the next GetOrdered.
    orderSorted = false;
  }
}

void cSearchableArray::AddNamed(cSearchable* object, const cString& name) {
  if (!object) return;
  object->name = name;
  Add(object);
}

namespace {
// The first entry whose name is greater than key.
int32_t UpperBound(const cArray<cSearchable*>& items, const char* key) {
  int32_t low = 0;
  int32_t high = items.count;
  while (low < high) {
    const int32_t middle = (low + high) / 2;
    // Equality moves right, which places the result after the last equal name: for B among B, B, C
    // it is 2.
    if (CompareNames(key, items.items[middle]->name.CStr()) >= 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}
}  // namespace

void cSearchableArray::AddKeepName(cSearchable* object) {
  if (!object) return;
  if (!byName.InsertAt(UpperBound(byName, object->name.CStr()), object)) return;
  if (orderEnabled) {
    byKey.Add(object);
    orderSorted = false;
  }
}

int32_t cSearchableArray::FindObject(const cSearchable* object) const {
  if (!object) return -1;
  const int32_t at = FindIndex(object->name);
  if (at < 0) return -1;
  const char* key = object->name.CStr();
  // The binary search may land anywhere in a run of equal names, so the run is scanned upward from
  // the hit and then downward.
  for (int32_t i = at; i < byName.count && CompareNames(byName.items[i]->name.CStr(), key) == 0; ++i) {
    if (byName.items[i] == object) return i;
  }
  for (int32_t i = at - 1; i >= 0 && CompareNames(byName.items[i]->name.CStr(), key) == 0; --i) {
    if (byName.items[i] == object) return i;
  }
  return -1;
}

bool cSearchableArray::Remove(cSearchable* object) {
  if (!object) return false;
  int32_t index = FindObject(object);
  if (index < 0) {
    // Renamed behind the table's back: the sorted look-up misses, the object is still held.
    index = byName.Find(object);
  }
  if (index < 0) return false;
  byName.RemoveAt(index);
  // Taking an entry out does not disturb the order of the others, so orderSorted keeps its value.
  if (orderEnabled) byKey.RemoveValue(object);
  ForgetNameRuns();
  return true;
}

void cSearchableArray::RemoveByName(const cString& name) {
  const int32_t index = FindIndex(name);
  if (index < 0 || index >= byName.count) return;
  cSearchable* object = byName.items[index];
  if (!cString::Equals(object->name, name)) return;
  byName.RemoveAt(index);
  if (orderEnabled) byKey.RemoveValue(object);
  ForgetNameRuns();
}

void cSearchableArray::Clear() {
  byName.SetSize(0);
  byKey.SetSize(0);
  ForgetNameRuns();
}

void cSearchableArray::DeleteAll() {
  // A destructor may reach back into this table; take the objects out first.
  const int32_t n = byName.count;
  for (int32_t i = 0; i < n && i < byName.count; ++i) {
    cSearchable* object = byName.items[i];
    byName.items[i] = nullptr;
    delete object;
  }
  Clear();
}

// The first call fills byKey from byName and sorts it. Later calls return at once, even when
// additions have left the list unsorted.
void cSearchableArray::EnableOrder() {
  if (orderEnabled) return;
  orderEnabled = true;
  byKey.SetSize(0);
  for (int32_t i = 0; i < byName.count; ++i) byKey.Add(byName.items[i]);
  byKey.SortByKey();
  orderSorted = true;
}

void cSearchableArray::SortOrder() {
  EnableOrder();
  // Sorts regardless of orderSorted, because SetKey and SetFloatKey do not tell the table that a
  // key changed.
  byKey.SortByKey();
  orderSorted = true;
}

cSearchable* cSearchableArray::GetOrdered(int32_t index) {
  EnableOrder();
  if (!orderSorted) {
    byKey.SortByKey();
    orderSorted = true;
  }
  if (index < 0 || index >= byKey.count) return nullptr;
  return byKey.items[index];
}

uint32_t HashString(const char* text) {
  uint32_t h = 0;
  if (!text) return h;
  for (const char* p = text; *p; ++p) {
    // For "ab" this gives 97, then 97 * 31 + 98 = 3105.
    h = h * 31u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
  }
  return h;
}

uint32_t HashString(const cString& text) { return HashString(text.CStr()); }

// One bucket makes Add and Find usable before any call to SetBucketCount.
cHashTable::cHashTable() { SetBucketCount(1); }

cHashTable::~cHashTable() {
  for (int32_t i = 0; i < buckets.count; ++i) delete buckets.items[i];
  buckets.Free();
}

void cHashTable::Add(cHashObject* object) {
  if (!object || buckets.count <= 0) return;
  // The remainder is taken unsigned, so a hash with its top bit set still gives an index in range.
  const auto index = static_cast<int32_t>(object->GetHash() % static_cast<uint32_t>(buckets.count));
  cSearchableArray*& bucket = buckets.items[index];
  if (!bucket) {
    // Taken from MemoryAlloc because deleting the bucket later returns the block through
    // MemoryFree.
    void* block = MemoryAlloc(sizeof(cSearchableArray), "cHashTable", 93);
    if (!block) return;
    bucket = new (block) cSearchableArray;
  }
  bucket->Add(object);
}

cHashObject* cHashTable::Find(const cString& name) const {
  if (buckets.count <= 0) return nullptr;
  const auto index = static_cast<int32_t>(HashString(name) % static_cast<uint32_t>(buckets.count));
  const cSearchableArray* bucket = buckets.items[index];
  return bucket ? static_cast<cHashObject*>(bucket->Find(name)) : nullptr;
}

cHashObject* cHashTable::Find(const char* name) const {
  if (buckets.count <= 0) return nullptr;
  if (!name) name = "";
  const auto index = static_cast<int32_t>(HashString(name) % static_cast<uint32_t>(buckets.count));
  const cSearchableArray* bucket = buckets.items[index];
  if (!bucket) return nullptr;
  const int32_t i = bucket->FindIndex(name);
  if (i < 0 || i >= bucket->GetCount()) return nullptr;
  cSearchable* object = bucket->Get(i);
  // FindIndex may have given only an insertion place, so the name is compared before the object is
  // returned.
  return CompareNames(object->name.CStr(), name) == 0 ? static_cast<cHashObject*>(object) : nullptr;
}

bool cHashTable::Remove(cHashObject* object) {
  if (!object || buckets.count <= 0) return false;
  const auto index = static_cast<int32_t>(object->GetHash() % static_cast<uint32_t>(buckets.count));
  cSearchableArray* bucket = buckets.items[index];
  if (bucket && bucket->Remove(object)) return true;
  for (int32_t i = 0; i < buckets.count; ++i) {
    // An object that is not held costs a search through every existing bucket.
    if (i != index && buckets.items[i] && buckets.items[i]->Remove(object)) return true;
  }
  return false;
}

// Collects all objects, resizes the bucket list, then adds them again. The order matters because
// Add uses the current count: hash 3105 belongs in bucket 5 of 10 but in bucket 9 of 12.
void cHashTable::SetBucketCount(int32_t n) {
  if (n < 0) n = 0;
  if (n == buckets.count) return;
  rehashList.Clear();
  for (int32_t b = 0; b < buckets.count; ++b) {
    cSearchableArray* bucket = buckets.items[b];
    if (!bucket) continue;
    // Straight into the list: names are unique across the table, so nothing is renamed, and the
    // objects keep bucket order.
    for (int32_t i = 0; i < bucket->byName.count; ++i) rehashList.byName.Add(bucket->byName.items[i]);
    // Emptied before the objects return; otherwise Add would find each object's own name taken and
    // rename it.
    bucket->Clear();
  }
  const int32_t old = buckets.count;
  if (n < old) {
    // These buckets are already empty, and their pointers are lost once the list shrinks.
    for (int32_t b = n; b < old; ++b) delete buckets.items[b];
    buckets.SetSize(n);
  } else {
    if (!buckets.SetSize(n)) {
      n = old;  // keep the old count; the objects go back below
    }
    // SetSize leaves new slots uninitialised, while the other methods read null as a bucket not
    // yet made.
    for (int32_t b = old; b < n; ++b) buckets.items[b] = nullptr;
  }
  for (int32_t i = 0; i < rehashList.byName.count; ++i) {
    Add(static_cast<cHashObject*>(rehashList.byName.items[i]));
  }
  // The list is only a carrier and must not keep pointers to objects that may be deleted later.
  rehashList.Clear();
}

void cHashTable::DeleteAll() {
  for (int32_t b = 0; b < buckets.count; ++b) {
    cSearchableArray* bucket = buckets.items[b];
    if (!bucket) continue;
    // Deleting the bucket alone would leave its objects alive, so they go first.
    bucket->DeleteAll();
    delete bucket;
    buckets.items[b] = nullptr;
  }
  buckets.SetSize(0);
  rehashList.Clear();
}

int32_t cHashTable::GetObjectCount() const {
  int32_t total = 0;
  for (int32_t b = 0; b < buckets.count; ++b) {
    // Counted afresh on each call, so no stored total has to follow changes made directly in a
    // bucket.
    if (buckets.items[b]) total += buckets.items[b]->GetCount();
  }
  return total;
}
