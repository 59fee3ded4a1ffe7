/*
 * Exercises the growable array: when its storage grows, how insertion, removal and searching treat
 * positions, and how its two sorts order elements by key. Capacity is counted in bytes and only
 * Free gives the storage back, so the tests compare it with multiples of the element size. The
 * sorting tests give each element a letter and compare the resulting order as a string.
 */
#include "base/cArray.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/MemoryManager.h"

namespace {

// Eight bytes with 4-byte floats, so one step of 16 elements gives the capacity of 128 expected
// below.
struct Pair {
  float key;
  float value;
};

TEST(cArray, StorageGrowsInStepsOfSixteenElementsAndNeverShrinks) {
  cArray<void*> a;
  EXPECT_EQ(a.items, nullptr);
  EXPECT_EQ(a.capacity, 0);
  int dummy[20];
  a.Add(&dummy[0]);
  EXPECT_EQ(a.capacity, static_cast<int32_t>(16 * sizeof(void*)));
  for (int i = 1; i < 16; ++i) a.Add(&dummy[i]);
  EXPECT_EQ(a.capacity, static_cast<int32_t>(16 * sizeof(void*)));
  a.Add(&dummy[16]);
  EXPECT_EQ(a.capacity, static_cast<int32_t>(32 * sizeof(void*)));
  // The seventeenth element made the storage grow, so this confirms that the first sixteen came
  // through unchanged.
  for (int i = 0; i < 17; ++i) EXPECT_EQ(a[i], &dummy[i]);
  if (!MemoryUsesSystemAllocator()) {
    EXPECT_EQ(MemoryGetBlockInfo(a.items).line, 257);
  }

  cArray<Pair> pairs;
  pairs.SetSize(1);
  EXPECT_EQ(pairs.capacity, 128);
  pairs.SetSize(0);
  EXPECT_EQ(pairs.capacity, 128);
  EXPECT_NE(pairs.items, nullptr);

  pairs.grow = 100;
  // 17 elements need 136 bytes, more than the 128 present. The capacity is rounded up to the new
  // step of 100 elements, 800 bytes, rather than having 100 added to the old 16.
  pairs.SetSize(17);
  EXPECT_EQ(pairs.capacity, static_cast<int32_t>(100 * sizeof(Pair)));

  pairs.Free();
  EXPECT_EQ(pairs.items, nullptr);
  EXPECT_EQ(pairs.capacity, 0);
  EXPECT_EQ(pairs.grow, 100);
}

std::vector<int> Contents(const cArray<int>& a) { return std::vector<int>(a.begin(), a.end()); }

TEST(cArray, InsertRemoveAndMinusOneMeaningTheEnd) {
  cArray<int> a;
  a.InsertAt(-1, 1);
  a.InsertAt(-1, 2);
  a.InsertAt(-1, 3);
  EXPECT_EQ(Contents(a), (std::vector<int>{1, 2, 3}));
  a.InsertAt(0, 0);
  EXPECT_EQ(Contents(a), (std::vector<int>{0, 1, 2, 3}));
  a.InsertAt(2, 9);
  EXPECT_EQ(Contents(a), (std::vector<int>{0, 1, 9, 2, 3}));
  a.RemoveAt(-1);
  EXPECT_EQ(Contents(a), (std::vector<int>{0, 1, 9, 2}));
  a.RemoveFirst();
  // The array is {1, 9, 2} after RemoveFirst, so index 1 is the 9.
  a.RemoveAt(1);
  EXPECT_EQ(Contents(a), (std::vector<int>{1, 2}));
  const int32_t capacity = a.capacity;
  a.RemoveAt(0);
  a.RemoveAt(0);
  EXPECT_EQ(a.count, 0);
  EXPECT_EQ(a.capacity, capacity);
  a.RemoveAt(-1);  // removing from an empty array does nothing
  EXPECT_EQ(a.count, 0);
  EXPECT_FALSE(a.InsertAt(5, 1)) << "insertion beyond the end is refused";
}

TEST(cArray, FindSearchesBackwardsAndRemoveValueTakesEveryCopy) {
  cArray<int> a;
  for (int v : {4, 7, 5, 7, 8}) a.Add(v);
  // 7 stands at indices 1 and 3; searching from the end meets 3 first.
  EXPECT_EQ(a.Find(7), 3);
  EXPECT_EQ(a.Find(6), -1);
  EXPECT_TRUE(a.Contains(4));
  EXPECT_EQ(a.RemoveValue(7), 2);
  EXPECT_EQ(Contents(a), (std::vector<int>{4, 5, 8}));
  EXPECT_EQ(a.RemoveValue(7), 0);
}

struct Keyed : cSortable {
  char tag;
};

std::string Order(const cArray<Keyed*>& a) {
  std::string s;
  for (Keyed* k : a) s += k->tag;
  return s;
}

TEST(cArray, SortsByKeyDescendingAndLayersAscendingWithTheirEqualKeyRules) {
  Keyed k[4];
  const int keys[] = {3, 5, 5, 1};
  const char tags[] = {'a', 'b', 'c', 'd'};
  cArray<Keyed*> a;
  for (int i = 0; i < 4; ++i) {
    k[i].SetKey(keys[i]);
    k[i].tag = tags[i];
    a.Add(&k[i]);
  }
  a.SortByKey();
  EXPECT_EQ(Order(a), "bcad") << "5, 5, 3, 1 with the fives in their former order";

  // Keys 2, 1 (A), 1 (B): exchanges at (0,1), (0,2), (1,2) give B, A, 2.
  Keyed two, A, B;
  two.SetKey(2);
  two.tag = '2';
  A.SetKey(1);
  A.tag = 'A';
  B.SetKey(1);
  B.tag = 'B';
  cArray<Keyed*> layers;
  layers.Add(&two);
  layers.Add(&A);
  layers.Add(&B);
  layers.SortLayersByKey();
  EXPECT_EQ(Order(layers), "BA2");
  // From B, A, 2 the pass exchanges the equal pair at (0,1), giving A, B, 2; neither (0,2) nor
  // (1,2) is out of order.
  layers.SortLayersByKey();
  EXPECT_EQ(Order(layers), "AB2") << "equal keys trade places at every sort";

  // The first element decides which kind of key is used, so an empty array has to be handled
  // before it is read.
  cArray<Keyed*> empty;
  empty.SortByKey();
  empty.SortLayersByKey();
}

TEST(cArray, TheFirstElementsFlagChoosesFloatKeysForTheWholeSort) {
  Keyed a, b, c;
  a.SetFloatKey(1.0f);
  // Written straight into the field, because SetKey would turn the flag back to integer keys.
  a.key = 100;
  a.tag = 'a';
  b.SetKey(50);  // its own flag says integer, but its float key 3.0 is what counts
  b.floatKey = 3.0f;
  b.tag = 'b';
  c.SetFloatKey(2.0f);
  c.key = 0;
  c.tag = 'c';
  cArray<Keyed*> arr;
  arr.Add(&a);
  arr.Add(&b);
  arr.Add(&c);
  // a leads with its float flag set, so the keys are 1.0, 3.0 and 2.0, and descending order is b,
  // c, a. By integer keys a would come first.
  arr.SortByKey();
  EXPECT_EQ(Order(arr), "bca");
  // Now b leads, whose flag says integer keys: 0 (c), 50 (b), 100 (a).
  arr.SortLayersByKey();
  EXPECT_EQ(Order(arr), "cba");
}

}  // namespace
