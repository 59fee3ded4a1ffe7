/*
 * Exercises the string class by way of its public calls and the memory manager's records of the
 * blocks behind it. The tests build strings from literals, change them, then compare the text and
 * often the address CStr returns, since an unchanged address shows that nothing was moved.
 * StorageOf joins the two sides by asking the manager what size was requested for a string's
 * characters. Those sizes mean something only with the manager's own pools, so a check that reads
 * them first asks whether the system allocator is in use.
 */
#include "base/cString.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>

#include "base/MemoryManager.h"

namespace {

// Storage size of a string's block as the memory manager recorded it; -1 without storage.
int32_t StorageOf(const cString& s) {
  // An empty string still returns readable text from CStr, though no block stands behind it, so
  // null is looked up in place of that address.
  const MemoryBlockInfo info = MemoryGetBlockInfo(s.GetLength() ? s.CStr() : nullptr);
  return info.requestedSize;
}

TEST(cString, EmptyStringsHoldNoStorageAndReadAsEmptyText) {
  cString a;
  cString b("");
  cString c("x");
  // This string held a block for "x"; assigning empty text has to give it up, or GetBuffer below
  // would not be null.
  c = "";
  cString d(b);
  for (const cString* s : {&a, &b, &c, &d}) {
    EXPECT_STREQ(s->CStr(), "");
    EXPECT_EQ(s->GetLength(), 0);
    EXPECT_TRUE(s->IsEmpty());
    EXPECT_EQ(const_cast<cString*>(s)->GetBuffer(), nullptr);
  }
  EXPECT_TRUE(a == b);
  EXPECT_TRUE(a == "");
  EXPECT_FALSE(a == "a");
}

TEST(cString, StorageIsAtLeastFortyOneBytesAndKeptInPlaceOnShrink) {
  if (MemoryUsesSystemAllocator()) GTEST_SKIP() << "block sizes are the pools'";
  // 40 characters and the NUL make 41 bytes, exactly the minimum; one more character asks for 42.
  cString forty(std::string(40, 'x').c_str());
  EXPECT_EQ(StorageOf(forty), 41);
  EXPECT_EQ(MemoryGetBlockInfo(forty.CStr()).classIndex, 1);
  cString fortyOne(std::string(41, 'x').c_str());
  EXPECT_EQ(StorageOf(fortyOne), 42);

  cString one;
  one.AppendChar('q');
  EXPECT_EQ(StorageOf(one), 41);
  EXPECT_EQ(MemoryGetBlockInfo(one.CStr()).line, 100);

  // Growing within the 64-byte block and shrinking never move the characters.
  cString s("abc");
  const char* before = s.CStr();
  // The added text has 54 characters, so with "abc" the string reaches 57, or 58 bytes with the
  // NUL. That exceeds the 41 requested but fits the 64-byte block, so the address stays and the
  // recorded request is still 41 afterwards.
  s.AppendText("defghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTU");  // 57 characters
  EXPECT_EQ(s.CStr(), before);
  s.SetLength(3);
  EXPECT_EQ(s.CStr(), before);
  EXPECT_STREQ(s.CStr(), "abc");
  EXPECT_EQ(StorageOf(s), 41);
  // Beyond the block: moved, contents kept.
  s.AppendText(std::string(100, 'z').c_str());
  EXPECT_EQ(s.GetLength(), 103);
  EXPECT_EQ(std::string(s.CStr(), 4), "abcz");
}

TEST(cString, CopiesOwnTheirStorage) {
  cString a("hello");
  cString b(a);
  cString c;
  c = a;
  EXPECT_NE(a.CStr(), b.CStr());
  EXPECT_NE(a.CStr(), c.CStr());
  b[0] = 'j';
  c.AppendChar('!');
  EXPECT_STREQ(a.CStr(), "hello");
  EXPECT_STREQ(b.CStr(), "jello");
  EXPECT_STREQ(c.CStr(), "hello!");
  const cString& self = a;
  a = self;  // self-assignment keeps the text
  EXPECT_STREQ(a.CStr(), "hello");
  // Source and destination share one buffer here. The first appended character lands on the old
  // NUL, so a copy that ran until it met a NUL would not stop after five characters.
  a += a;
  EXPECT_STREQ(a.CStr(), "hellohello");
  // The source points into the string's own block, which therefore must not be released or
  // overwritten before the text is taken from it.
  a = a.CStr() + 5;  // assigning a part of itself
  EXPECT_STREQ(a.CStr(), "hello");
}

TEST(cString, PartsAndConcatenation) {
  const cString s("abcdef");
  EXPECT_STREQ(s.Right(3).CStr(), "def");
  EXPECT_STREQ(s.Left(2).CStr(), "ab");
  EXPECT_STREQ(s.Mid(1, 3).CStr(), "bcd");
  EXPECT_TRUE(s.Mid(2, 0).IsEmpty());
  EXPECT_TRUE(s.MidToEnd(6).IsEmpty());
  EXPECT_STREQ(s.MidToEnd(4).CStr(), "ef");
  EXPECT_TRUE(cString().Mid(0, 3).IsEmpty());
  // Out-of-range parts are clipped rather than read past the end.
  EXPECT_STREQ(s.Mid(4, 10).CStr(), "ef");
  EXPECT_STREQ((s + "gh").CStr(), "abcdefgh");
  EXPECT_STREQ(("<" + s).CStr(), "<abcdef");
  EXPECT_STREQ((s + cString("!")).CStr(), "abcdef!");
  EXPECT_STREQ(s.CStr(), "abcdef");
}

TEST(cString, ComparisonsUseLengthFieldsAndUnsignedBytes) {
  cString embedded("abc");
  embedded.SetLength(5);  // "abc" followed by two NULs
  EXPECT_EQ(embedded.GetLength(), 3) << "GetLength counts to the first NUL";
  // Two strings compare their stored lengths, 5 against 3, while a comparison with plain text
  // stops at the first NUL.
  EXPECT_FALSE(embedded == cString("abc"));
  EXPECT_TRUE(embedded == "abc") << "EqualsText compares the C texts";

  const cString b("b");
  EXPECT_TRUE(b >= "a");
  EXPECT_TRUE(b >= "b");
  EXPECT_FALSE(b >= "c");
  // 0xE9 is 233 as an unsigned byte but -23 as a signed one, which would sort before 'z' at 122.
  EXPECT_TRUE(cString("\xE9") >= "z") << "bytes above 0x7F sort after ASCII";
  EXPECT_TRUE(cString() >= "");
  EXPECT_FALSE(cString() >= "a");
  EXPECT_TRUE(cString::DiffersFromText(b, "c"));
}

TEST(cString, FormatsNumbersWithTheFieldWidthRules) {
  struct Case {
    int32_t value;
    // A positive width pads with spaces, a negative one with zeros, and the sign counts: -5 at
    // width -3 gives "-05". Width is a minimum, so 123 at -2 keeps its three digits.
    int32_t width;
    const char* expected;
  } ints[] = {{7, -3, "007"}, {7, 3, "  7"},   {42, 1, "42"},       {-5, -3, "-05"}, {123, -2, "123"},
              {0, 0, "0"},    {-2147483647 - 1, 0, "-2147483648"}, {3, 1, "3"},       {3, -2, "03"}};
  for (const Case& c : ints) {
    EXPECT_STREQ(cString::FromInt(c.value, c.width).CStr(), c.expected) << c.value << " width " << c.width;
  }
  EXPECT_EQ(cString::FromInt(1, 1000).GetLength(), 255) << "cut at the 256-byte buffer";
  EXPECT_STREQ(cString::FromFloat(1.5f, 0, 2).CStr(), "1.50");
  EXPECT_STREQ(cString::FromFloat(0.25f, 0, 10).CStr(), "0.2500000000");
  EXPECT_STREQ(cString::FromFloat(-2.0f, 6, 1).CStr(), "  -2.0");
  // For floats a negative width aligns to the left with trailing spaces; it does not fill with
  // zeros as FromInt does.
  EXPECT_STREQ(cString::FromFloat(2.0f, -5, 1).CStr(), "2.0  ");

  char buffer[kFormatBufferSize];
  EXPECT_STREQ(FormatText(buffer, "%s-%03d", "x", 4), "x-004");
  EXPECT_EQ(std::strlen(FormatText(buffer, "%300d", 1)), 255u);
}

TEST(cString, LowerCasesAsciiLettersOnly) {
  // The byte 0xC9 is a capital letter in Latin-1, yet it must come through unchanged while the Z
  // after it is lowered.
  cString s("MiXeD 123 \xC9Z");
  s.ToLower();
  EXPECT_STREQ(s.CStr(), "mixed 123 \xC9z");
}

TEST(cString, HeapStringObjectsComeFromTheMemoryManager) {
  cString* s = new cString("pooled");
  ASSERT_NE(s, nullptr);
  if (!MemoryUsesSystemAllocator()) {
    // The address looked up is that of the string object, not of its characters, so the recorded
    // size is the object's own.
    EXPECT_EQ(MemoryGetBlockInfo(s).requestedSize, static_cast<int32_t>(sizeof(cString)));
  }
  cString::Delete(s);
}

}  // namespace

namespace {
// Built by a static initializer, possibly before the memory manager's own one has run.
const cString g_early("constructed before main");

TEST(cString, StringsBuiltDuringStaticInitialisationAreValid) {
  EXPECT_STREQ(g_early.CStr(), "constructed before main");
  cString copy(g_early);
  EXPECT_TRUE(copy == g_early);
}
}  // namespace
