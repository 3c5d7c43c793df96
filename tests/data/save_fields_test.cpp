/*
 * Checks that a field list gives the same values whether it is walked over save bytes or over the
 * fields kept from an earlier walk. The first walk reads a file and fills a SavedFields store on
 * the way; the second reads that store alone. One test compares two complete walks, the other cuts
 * the input short to see both walks stop at the same field.
 */
#include "data/save_fields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/hand_bytes.h"

namespace narv {
namespace {

using test::HandBytes;

// One walk over every kind of field, as a part's field list makes it.
struct Walked {
  int32_t wide = 0;
  int16_t narrow = 0;
  uint8_t byte = 0;
  int32_t count = 0;
  bool firstTaken = false, secondTaken = false;
  int32_t afterMarker = 0;
  std::string text, name;
  std::vector<int32_t> record;
  bool answers = true;

  void Walk(SaveFieldReader& s) {
    const auto whole = [](SaveReader& in, std::vector<int32_t>& r) {
      int32_t n = 0;
      if (!in.ReadInt32(&n)) return false;
      r.assign(static_cast<size_t>(n), 0);
      for (int32_t& v : r) {
        if (!in.ReadInt32(&v)) return false;
      }
      return true;
    };
    // The chain stops at the first field that fails, so later members keep their starting values.
    // The order must match the bytes the tests write.
    answers = s.I32(wide) && s.I16(narrow) && s.U8(byte) && s.Unread32(0) && s.Count(count, 4) &&
              s.TakeIf32(-1, firstTaken) && s.I32(afterMarker) && s.TakeIf32(-1, secondTaken) &&
              s.Text(text, 2) && s.FileName(name, 4) && s.Whole(record, whole);
  }
};

TEST(SaveFieldReader, TheFieldsKeptFromAFileComeBackInOrderWithoutItsBytes) {
  HandBytes b;
  // Here 99 is the value Unread32 passes over. The 5 is not -1, so the first TakeIf32 leaves it
  // for afterMarker, and the second one takes the real -1.
  b.I32(-70000).I16(-2).U8(200).I32(99).I32(1).I32(5).I32(-1).Text16("abc").Text32("pic.png");
  b.I32(2).I32(11).I32(12);
  std::vector<uint8_t> bytes = b.b;
  SaveReader in(bytes);
  in.SetFormatVersion(120);
  SavedFields kept(in.FormatVersion());
  SaveFieldReader fromFile(in, &kept);
  Walked read;
  read.Walk(fromFile);
  ASSERT_TRUE(read.answers);
  EXPECT_EQ(in.Remaining(), 0);
  EXPECT_EQ(read.wide, -70000);
  EXPECT_EQ(read.narrow, -2);
  EXPECT_EQ(read.byte, 200);
  EXPECT_EQ(read.count, 1);
  EXPECT_FALSE(read.firstTaken) << "a 5 is no marker: it stays for the next field";
  EXPECT_TRUE(read.secondTaken);
  EXPECT_EQ(read.afterMarker, 5);
  EXPECT_EQ(read.text, "abc");
  EXPECT_EQ(read.name, "pic.png");
  EXPECT_EQ(read.record, (std::vector<int32_t>{11, 12}));

  // Spoils the source, so a kept field that still pointed into it would differ from the first
  // walk.
  std::fill(bytes.begin(), bytes.end(), uint8_t{0xEE});
  SaveFieldReader fromKept(kept);
  EXPECT_EQ(fromKept.Version(), 120);
  EXPECT_TRUE(fromKept.From(120));
  EXPECT_FALSE(fromKept.From(121));
  Walked again;
  again.Walk(fromKept);
  ASSERT_TRUE(again.answers);
  EXPECT_EQ(again.wide, read.wide);
  EXPECT_EQ(again.narrow, read.narrow);
  EXPECT_EQ(again.byte, read.byte);
  EXPECT_EQ(again.count, read.count);
  EXPECT_EQ(again.firstTaken, read.firstTaken);
  EXPECT_EQ(again.secondTaken, read.secondTaken);
  EXPECT_EQ(again.afterMarker, read.afterMarker);
  EXPECT_EQ(again.text, read.text);
  EXPECT_EQ(again.name, read.name);
  EXPECT_EQ(again.record, read.record);
  EXPECT_FALSE(fromKept.Failed());
}

TEST(SaveFieldReader, KeptFieldsThatRunOutStopTheListAsAShortSaveDoes) {
  // A file cut after its first field keeps that field alone.
  HandBytes b;
  b.I32(4).I16(1);
  // Five bytes hold the whole 32-bit field and only half of the 16-bit one, so the walk fails at
  // its second field.
  SaveReader in(b.b.data(), 5);
  SavedFields kept(in.FormatVersion());
  SaveFieldReader fromFile(in, &kept);
  Walked read;
  read.Walk(fromFile);
  EXPECT_FALSE(read.answers);
  EXPECT_TRUE(in.Failed());

  SaveFieldReader fromKept(kept);
  Walked again;
  again.Walk(fromKept);
  EXPECT_FALSE(again.answers);
  EXPECT_EQ(again.wide, 4);
  EXPECT_EQ(again.narrow, 0) << "nothing is made up past the kept fields";
  std::string text;
  EXPECT_FALSE(fromKept.Text(text, 2));
  bool taken = true;
  // False means that nothing was left to read; a value that merely differs from the marker answers
  // true and leaves the flag false.
  EXPECT_FALSE(fromKept.TakeIf32(-1, taken));
}

}  // namespace
}  // namespace narv
