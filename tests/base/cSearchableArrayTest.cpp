/*
 * Exercises the name-sorted table and the hash table whose buckets are such tables. Adding a taken
 * name renames the new object by counting up its trailing number, so the tests check the name
 * after the call as well as the place. A second view orders the same objects by key and is sorted
 * only when asked for. Objects often live on the stack here; the heap ones are deleted by
 * DeleteAll or by the test itself after removal.
 */
#include "base/cSearchableArray.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

int g_deleted = 0;

// Its destructor counts deletions. Objects on the stack count as well, so a test has to reset
// g_deleted just before the step it measures.
struct Named : cSearchable {
  explicit Named(const char* n, int k = 0) {
    name = n;
    SetKey(k);
  }
  ~Named() override { ++g_deleted; }
};

struct Cell : cHashObject {
  explicit Cell(const char* n) { name = n; }
};

std::string Names(const cSearchableArray& table) {
  std::string s;
  for (int32_t i = 0; i < table.GetCount(); ++i) {
    if (i) s += ",";
    s += table[i]->name.CStr();
  }
  return s;
}

TEST(cSearchableArray, KeepsNamesSortedAndFindsThemByBinarySearch) {
  cSearchableArray table;
  // Only the empty table answers -1. Otherwise an absent name gives the place where it would be
  // inserted, so an index alone does not prove that the name is there.
  EXPECT_EQ(table.FindIndex("x"), -1);
  Named b("b"), a("a"), c("c"), upper("B"), high("\xE9");
  for (Named* n : {&b, &a, &c, &upper, &high}) table.Add(n);
  // 0xE9 is 233 as an unsigned byte and sorts last; as a signed one it would be -23 and come
  // first.
  EXPECT_EQ(Names(table), "B,a,b,c,\xE9") << "byte order, unsigned";
  EXPECT_EQ(table.Find("b"), &b);
  EXPECT_EQ(table.Find("\xE9"), &high);
  EXPECT_EQ(table.Find("bb"), nullptr);
  EXPECT_EQ(table.FindIndex("bb"), 3) << "insertion place";
  EXPECT_EQ(table.FindIndex("0"), 0);
  EXPECT_EQ(table.FindIndex("zz"), 4);
  // Past every name, so the result equals the count and is not a valid index.
  EXPECT_EQ(table.FindIndex("\xFF"), 5);
}

TEST(cSearchableArray, TakenNamesCountUpTheirTrailingNumberKeepingItsWidth) {
  struct Case {
    std::vector<const char*> present;
    const char* added;
    const char* expected;
  } cases[] = {
      {{"Unnamed"}, "Unnamed", "Unnamed1"},
      {{"Unnamed", "Unnamed1"}, "Unnamed", "Unnamed2"},
      {{"Token09"}, "Token09", "Token10"},
      {{"Box9"}, "Box9", "Box10"},
      {{"Box007"}, "Box007", "Box008"},
      {{"99"}, "99", "100"},
      {{"x9", "x10"}, "x9", "x11"},
      {{""}, "", "1"},
      {{"a99999999999999999999"}, "a99999999999999999999", "a100000000000000000000"},
      {{"Box007"}, "Box008", "Box008"},
  };
  // Taking x9 with x9 and x10 present: x10 is tried and taken, so the name becomes x11. Leading
  // zeros hold the width (Box007 to Box008) until a carry needs another digit (99 to 100). The
  // 20-digit case exceeds a 64-bit integer, so the digits cannot simply be converted to one.
  for (const Case& c : cases) {
    cSearchableArray table;
    std::vector<Named*> owned;
    for (const char* n : c.present) {
      owned.push_back(new Named(n));
      table.Add(owned.back());
    }
    auto* added = new Named(c.added);
    table.Add(added);
    EXPECT_STREQ(added->name.CStr(), c.expected) << "adding " << c.added;
    EXPECT_EQ(table.Find(c.expected), added);
    EXPECT_EQ(table.GetCount(), static_cast<int32_t>(c.present.size() + 1));
    // Deletes the heap objects of this case, including the one just added.
    table.DeleteAll();
  }
}

// What a table used to do, one successor at a time: the names it must keep giving.
std::string CountedUpName(const std::set<std::string>& taken, std::string name) {
  while (taken.count(name)) name = NextUniqueName(cString(name.c_str())).CStr();
  return name;
}

// Compares the table with a plain set of names over 3000 random additions and removals. The set
// and the slow counting give the expected name, so any shortcut in the table must agree with them
// at every step.
TEST(cSearchableArray, RememberedRunsGiveTheNamesOfCountingUpOneByOne) {
  // Names of every family mixed, digits of every width, names that sort between the successors,
  // and removals that open gaps inside remembered runs.
  const char* const stems[] = {"Box", "Box0", "Box007", "Box7", "Box1a", "7", "", "x9", "x09", "Box0070"};
  // A fixed seed makes a failing step number repeatable.
  uint32_t seed = 0xEA38A250u;
  auto next = [&seed](uint32_t n) {
    seed = seed * 69069u + 1u;
    return (seed >> 8) % n;
  };
  cSearchableArray table;
  std::set<std::string> taken;
  std::vector<Named*> owned;
  for (int step = 0; step < 3000; ++step) {
    if (!owned.empty() && next(12) == 0) {
      const size_t at = next(static_cast<uint32_t>(owned.size()));
      Named* gone = owned[at];
      // The object leaves the table before it is deleted, and its name is erased from the set
      // while it can still be read.
      ASSERT_TRUE(table.Remove(gone));
      taken.erase(gone->name.CStr());
      delete gone;
      owned.erase(owned.begin() + static_cast<std::ptrdiff_t>(at));
      continue;
    }
    std::string wanted = stems[next(10)];
    // The digits may join those of the stem: "Box0" with 7 becomes "Box07", whose trailing number
    // is two digits wide.
    if (next(4) == 0) wanted += std::to_string(next(30));
    // Worked out before Add, which may change the name of the new object.
    const std::string expected = CountedUpName(taken, wanted);
    auto* added = new Named(wanted.c_str());
    table.Add(added);
    ASSERT_EQ(std::string(added->name.CStr()), expected) << "step " << step << ", adding " << wanted;
    taken.insert(expected);
    owned.push_back(added);
  }
  EXPECT_EQ(table.GetCount(), static_cast<int32_t>(taken.size()));
  // Every object is removed before the first is deleted, so the table never holds a pointer to a
  // dead one.
  for (Named* n : owned) table.Remove(n);
  for (Named* n : owned) delete n;
}

TEST(cSearchableArray, RemovesByIdentityEvenAfterARenameBehindItsBack) {
  cSearchableArray table;
  // Turns on the key view from the start, so each removal has to be made in both lists.
  table.EnableOrder();
  Named a("a"), b("b"), c("c");
  table.Add(&a);
  table.Add(&b);
  table.Add(&c);
  table.RemoveByName("zzz");
  EXPECT_EQ(table.GetCount(), 3);
  EXPECT_EQ(table.byKey.count, 3);

  b.name = "zz";  // the table still holds b at its old place
  // A binary search for "zz" would end behind c and miss b, so the object has to be found by its
  // address.
  EXPECT_TRUE(table.Remove(&b));
  EXPECT_EQ(Names(table), "a,c");
  EXPECT_EQ(table.byKey.Find(&b), -1);
  EXPECT_FALSE(table.Remove(&b));

  Named otherA("a2");
  EXPECT_FALSE(table.Remove(&otherA));
  table.RemoveByName("a");
  EXPECT_EQ(Names(table), "c");
  EXPECT_EQ(table.byKey.count, 1);
}

TEST(cSearchableArray, AddKeepNamePutsEqualNamesSideBySideAndFindObjectTellsThemApart) {
  cSearchableArray table;
  Named b1("b"), a("a"), b2("b"), c("c"), b3("b");
  for (Named* n : {&b1, &a, &b2, &c, &b3}) table.AddKeepName(n);
  EXPECT_EQ(Names(table), "a,b,b,b,c") << "nobody renamed";
  // New equal names go to the end of their run, so the run keeps the order of addition: b1, b2,
  // b3.
  EXPECT_EQ(table[1], &b1) << "a later equal name goes after the earlier ones";
  EXPECT_EQ(table[3], &b3);
  for (Named* n : {&a, &b1, &b2, &b3, &c}) EXPECT_EQ(table[table.FindObject(n)], n);
  Named stranger("b");
  // Sharing a name with three held objects is not enough; the address has to match.
  EXPECT_EQ(table.FindObject(&stranger), -1);
  EXPECT_TRUE(table.Remove(&b2));
  EXPECT_EQ(table[1], &b1);
  EXPECT_EQ(table[2], &b3);
  EXPECT_EQ(table.FindObject(&b2), -1);
}

TEST(cHashTable, FindByCharactersMatchesFindByString) {
  cHashTable table;
  table.SetBucketCount(7);
  Cell x("0:1,-2,0"), y("1:0,0,0");
  table.Add(&x);
  table.Add(&y);
  EXPECT_EQ(table.Find("0:1,-2,0"), &x);
  EXPECT_EQ(table.Find("1:0,0,0"), &y);
  // A held name begins with these characters, but a prefix is no match.
  EXPECT_EQ(table.Find("0:1,-2"), nullptr);
  table.Remove(&x);
  table.Remove(&y);
}

TEST(cSearchableArray, KeyOrderViewIsBuiltOnDemandAndResortedAfterAdds) {
  cSearchableArray table;
  Named a("a", 5), b("b", 9), c("c", 1);
  table.Add(&a);
  table.Add(&b);
  table.Add(&c);
  EXPECT_FALSE(table.orderEnabled);
  // The first call builds the view and sorts it by descending key: 9, 5, 1.
  EXPECT_EQ(table.GetOrdered(0), &b);
  EXPECT_EQ(table.GetOrdered(1), &a);
  EXPECT_EQ(table.GetOrdered(2), &c);
  Named d("d", 20);
  table.Add(&d);
  // Add only marks the view as unsorted; the next GetOrdered does the sorting.
  EXPECT_FALSE(table.orderSorted);
  EXPECT_EQ(table.GetOrdered(0), &d);
  EXPECT_TRUE(table.orderSorted);
  // Four objects occupy places 0 to 3, so place 4 gives null.
  EXPECT_EQ(table.GetOrdered(4), nullptr);

  // Clear keeps the objects and the flags.
  table.Clear();
  EXPECT_EQ(table.GetCount(), 0);
  EXPECT_TRUE(table.orderEnabled);
}

TEST(cSearchableArray, DeleteAllDeletesThroughTheVirtualDestructor) {
  cSearchableArray table;
  table.Add(new Named("a"));
  table.Add(new Named("a"));
  g_deleted = 0;
  table.DeleteAll();
  // The second "a" was renamed, not refused, so two objects are held and deleted.
  EXPECT_EQ(g_deleted, 2);
  EXPECT_EQ(table.GetCount(), 0);
}

TEST(cHashTable, HashesNamesWithSignedBytes) {
  struct Case {
    // The hash multiplies by 31 and adds the next byte: "ab" is 97 * 31 + 98 = 3105, and "abc" is
    // 3105 * 31 + 99 = 96354. The byte 0xE9 counts as -23, which wraps to 4294967273.
    const char* text;
    uint32_t hash;
  } cases[] = {{"", 0u}, {"ab", 3105u}, {"abc", 96354u}, {"\xE9", 4294967273u}};
  for (const Case& c : cases) EXPECT_EQ(HashString(c.text), c.hash) << c.text;
  Cell cell("abc");
  EXPECT_EQ(cell.GetHash(), 96354u);
  cell.name = "ab";
  EXPECT_EQ(cell.GetHash(), 3105u) << "recomputed from the current name";
}

TEST(cHashTable, RehashKeepsEveryObjectOnceInTheBucketOfItsHash) {
  cHashTable table;
  EXPECT_EQ(table.GetBucketCount(), 1);
  Cell a("0:1,2,3"), b("1:0,0,0"), c("2:-1,5,7");
  table.Add(&a);
  table.Add(&b);
  table.Add(&c);
  // Covers growing, shrinking, coming back to an earlier count, and 3, which is not a power of
  // two. Objects have to move each time, since the bucket is the hash modulo the count.
  for (int32_t n : {8, 3, 8, 1024, 2}) {
    table.SetBucketCount(n);
    ASSERT_EQ(table.GetBucketCount(), n);
    EXPECT_EQ(table.GetObjectCount(), 3);
    for (Cell* cell : {&a, &b, &c}) {
      const int32_t bucket = static_cast<int32_t>(cell->GetHash() % static_cast<uint32_t>(n));
      ASSERT_NE(table.GetBucket(bucket), nullptr);
      EXPECT_EQ(table.GetBucket(bucket)->Find(cell->name), cell);
      EXPECT_EQ(table.Find(cell->name), cell);
    }
  }
  EXPECT_EQ(table.Find("nothing"), nullptr);
  EXPECT_TRUE(table.Remove(&b));
  EXPECT_EQ(table.Find("1:0,0,0"), nullptr);
  EXPECT_EQ(table.GetObjectCount(), 2);
}

TEST(cHashTable, ATakenNameIsRenamedButStaysInTheBucketOfItsFormerName) {
  cHashTable table;
  table.SetBucketCount(16);
  Cell first("cell"), second("cell");
  table.Add(&first);
  table.Add(&second);
  EXPECT_STREQ(second.name.CStr(), "cell1");
  // The bucket is chosen before the rename. "cell" hashes to 3049826, bucket 2 of 16, while
  // "cell1" would belong in bucket 15, so the test asks bucket 2 directly instead of calling
  // table.Find.
  const int32_t former = static_cast<int32_t>(HashString("cell") % 16u);
  EXPECT_EQ(table.GetBucket(former)->Find("cell1"), &second);
  // Found only through its former bucket's look-up of the new name, if that is where it hashes.
  EXPECT_TRUE(table.Remove(&second)) << "removal finds it wherever it lies";
}

TEST(cHashTable, DeleteAllLeavesNoBucketsUntilACountIsSet) {
  cHashTable table;
  table.SetBucketCount(4);
  table.Add(new Cell("a"));
  table.Add(new Cell("b"));
  table.DeleteAll();
  EXPECT_EQ(table.GetBucketCount(), 0);
  EXPECT_EQ(table.Find("a"), nullptr) << "no buckets: nothing found, no division by zero";
  // DeleteAll drops the buckets as well as the objects, so a count has to be set before anything
  // is added again.
  table.SetBucketCount(2);
  auto* c = new Cell("c");
  table.Add(c);
  EXPECT_EQ(table.Find("c"), c);
  table.DeleteAll();
}

}  // namespace
