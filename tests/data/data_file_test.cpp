/*
 * Checks the byte streams for data files and save data, then the way a whole data file is opened,
 * consumed and closed. DataFileReader throws DataFileDamaged on a bad read, while SaveReader
 * returns false and stays failed; SaveWriter produces the bytes that SaveReader takes. For whole
 * files, CloseDataFile checks the bytes consumed up to the reader's position, so the body must be
 * read or skipped before closing. A mismatch renames the file, reports it and exits, and in these
 * tests the exit arrives as the exception ExitCalled. Locale row, language and reporter are
 * global, so tests set them before the call that depends on them.
 */
#include "data/data_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>

#include "catalogue/message_catalogue.h"
#include "data/report_fake.h"
#include "data/save_stream.h"
#include "fixture/data_file_writer.h"
#include "fixture/game_folder_writer.h"
#include "platform/testing.h"
#include "support/hand_bytes.h"

namespace narv {
namespace {

using test::DataTest;
using test::ExitCalled;
namespace fs = std::filesystem;

TEST_F(DataTest, DataFileReadsAreLittleEndianAndStopAtTheEnd) {
  // Laid out as an int32 (78 56 34 12), an int16 (FE FF, which is -2), a byte (80, which is -128)
  // and three spare bytes.
  DataFileReader in({0x78, 0x56, 0x34, 0x12, 0xFE, 0xFF, 0x80, 0x01, 0x02, 0x03});
  int32_t i32 = 0;
  int16_t i16 = 0;
  int8_t i8 = 0;
  in.ReadInt32(&i32);
  EXPECT_EQ(i32, 0x12345678);
  EXPECT_EQ(in.ItemSize(), 4);
  in.ReadInt16(&i16);
  EXPECT_EQ(i16, -2);
  EXPECT_EQ(in.ItemSize(), 2);
  in.ReadByte(&i8);
  EXPECT_EQ(i8, -128);
  EXPECT_EQ(in.Position(), 7);
  // Three bytes remain: an int32 does not fit and nothing moves.
  EXPECT_THROW(in.ReadInt32(&i32), DataFileDamaged);
  EXPECT_EQ(in.Position(), 7);
  EXPECT_EQ(i32, 0x12345678);
  EXPECT_THROW(in.ReadInt16(nullptr), DataFileDamaged) << "no place to store into";
  // The refused null read must not have moved the position: these two reads need exactly the three
  // bytes left, and the next one finds none.
  in.ReadInt16(&i16);
  in.ReadByte(&i8);
  EXPECT_THROW(in.ReadByte(&i8), DataFileDamaged);
}

// A count is accepted only if it is not negative and count times the smallest item size fits in
// the bytes after it. Three items of 2 bytes fit in 6, but four need 8 and only 7 are there. Both
// readers must agree, though one throws and the other returns false.
TEST_F(DataTest, CountsTheRestCannotHoldFailInBothStreams) {
  struct Case {
    const char* what;
    int32_t count;
    int minItemSize;
    size_t rest;  // bytes after the count
    bool ok;
  } cases[] = {
      {"fits exactly", 3, 2, 6, true},
      {"zero items", 0, 4, 0, true},
      {"one item too many", 4, 2, 7, false},
      {"negative", -1, 1, 100, false},
      {"huge", 0x7FFFFFFF, 1, 100, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes(4 + c.rest, 0);
    test::SetLe32(bytes, 0, static_cast<uint32_t>(c.count));
    DataFileReader file(bytes);
    if (c.ok) {
      EXPECT_EQ(file.ReadCount(c.minItemSize), c.count);
    } else {
      EXPECT_THROW(file.ReadCount(c.minItemSize), DataFileDamaged);
    }

    // Save data, with a byte before the count and one past the end of what
    // is valid.
    std::vector<uint8_t> save = {0xEE};
    save.insert(save.end(), bytes.begin(), bytes.end());
    save.push_back(0xEE);
    // The size leaves out the last byte. In the case with one item too many, that byte would make
    // 7 into 8 and let the four items fit, so reading past the given size would show up here.
    SaveReader in(save.data(), save.size() - 1);
    in.Seek(1);
    // A value that no case uses, so a count stored in spite of the refusal is noticed.
    int32_t count = -7;
    EXPECT_EQ(in.ReadCount(&count, c.minItemSize), c.ok);
    EXPECT_EQ(in.Failed(), !c.ok);
    EXPECT_EQ(count, c.ok ? c.count : -7) << "a refused count is not stored";
    EXPECT_EQ(in.Position(), c.ok ? 5 : 1) << "a refused count is not consumed";
  }
}

// The stored count includes the closing zero, and the position moves by 4 plus the count even when
// the text ends earlier. With count 5 and the bytes a, 0, z, z, 0 the text is "a" but the reader
// advances 9. An empty text may also have count 0 and no zero at all.
TEST_F(DataTest, StringsCarryTheirZeroAndComeFromTheLocaleCodePage) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int utf8, row;
    std::string text;
    int advance;
  } cases[] = {
      {"UTF-8 as stored", {4, 0, 0, 0, 'a', 'b', 'c', 0}, 1, 1, "abc", 8},
      {"the text ends at the first zero", {5, 0, 0, 0, 'a', 0, 'z', 'z', 0}, 1, 1, "a", 9},
      {"a count of zero is an empty text", {0, 0, 0, 0}, 1, 1, "", 4},
      {"Shift-JIS of row 1", {5, 0, 0, 0, 0x93, 0xFA, 0x96, 0x7B, 0}, 0, 1, "日本", 9},
      {"the same bytes in row 2 are Korean", {3, 0, 0, 0, 0xB0, 0xA1, 0}, 0, 2, "가", 7},
      {"Western row", {2, 0, 0, 0, 0xE9, 0}, 0, 5, "é", 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DataFileReader in(c.bytes, 0, c.utf8 != 0);
    // Set after the reader is built: the code page follows the row in force when the string is
    // read.
    g_LocaleRow = c.row;
    std::string out = "old";
    in.ReadString(&out);
    EXPECT_EQ(out, c.text);
    EXPECT_EQ(in.Position(), c.advance);
  }
  // The count asks for 9 bytes and only 3 follow. The target string must keep its old value when
  // the read throws.
  DataFileReader cut({9, 0, 0, 0, 'a', 'b', 0}, 0, true);
  std::string out = "kept";
  EXPECT_THROW(cut.ReadString(&out), DataFileDamaged) << "count past the end";
  EXPECT_EQ(out, "kept");
  DataFileReader negative({0xFF, 0xFF, 0xFF, 0xFF, 'a'}, 0, true);
  EXPECT_THROW(negative.ReadString(&out), DataFileDamaged) << "negative count";
}

TEST_F(DataTest, LocaleRowsNameTheirCodePages) {
  const char* expected[] = {"jpn_jpn.932", "KOR_KOR.949", "cht_hkg.950", "chs_chn.936", "ENU_USA.1252", "DEU_DEU.1252"};
  for (int row = 1; row <= 6; ++row) {
    g_LocaleRow = row;
    EXPECT_STREQ(CurrentLocaleName(), expected[row - 1]);
  }
  // Values on both sides of 1 to 6 fall back to the name of row 1.
  for (int row : {0, 7, -1, 100}) {
    g_LocaleRow = row;
    EXPECT_STREQ(CurrentLocaleName(), "jpn_jpn.932") << row;
  }
}

// Shared by the measuring and the storing pass. Both must make the same calls in the same order,
// or the measured size would not fit what is written.
void WriteRecord(SaveWriter& out) {
  out.WriteInt32(-5);
  out.WriteInt16(0x1234);
  out.WriteByte(0xAB);
  out.WriteString("hello", 2);
  out.WriteString("", 4);
}

TEST_F(DataTest, SaveWritersMeasureThenWriteAndReadersCheckEveryField) {
  SaveWriter measure(SaveWriter::Mode::kMeasure);
  WriteRecord(measure);
  const int measured = measure.Position();
  // The sum is 20. "hello" takes 6 bytes with its zero behind a 2-byte count, and the empty text
  // still stores a count of 1 and its zero behind a 4-byte count.
  EXPECT_EQ(measured, 4 + 2 + 1 + (2 + 6) + (4 + 1));
  EXPECT_TRUE(measure.Bytes().empty()) << "measuring stores nothing";

  // The second pass writes into a buffer that already has the measured size.
  SaveWriter out(std::vector<uint8_t>(static_cast<size_t>(measured), 0));
  WriteRecord(out);
  EXPECT_EQ(out.Position(), measured);
  ASSERT_EQ(out.Bytes().size(), static_cast<size_t>(measured));
  const std::vector<uint8_t> expected = {0xFB, 0xFF, 0xFF, 0xFF, 0x34, 0x12, 0xAB, 6, 0, 'h', 'e', 'l', 'l', 'o', 0,
                                         1,    0,    0,    0,    0};
  EXPECT_EQ(out.Bytes(), expected);

  SaveReader in(out.Bytes());
  int32_t i32 = 0;
  int16_t i16 = 0;
  uint8_t u8 = 0;
  // s2 starts with text so that reading an empty string has to clear it.
  std::string s1, s2 = "x";
  EXPECT_TRUE(in.ReadInt32(&i32));
  EXPECT_TRUE(in.ReadInt16(&i16));
  EXPECT_TRUE(in.ReadByte(&u8));
  EXPECT_TRUE(in.ReadString(&s1, 2));
  EXPECT_TRUE(in.ReadString(&s2, 4));
  EXPECT_EQ(i32, -5);
  EXPECT_EQ(i16, 0x1234);
  EXPECT_EQ(u8, 0xAB);
  EXPECT_EQ(s1, "hello");
  EXPECT_EQ(s2, "");
  EXPECT_FALSE(in.Failed());
}

TEST_F(DataTest, ASaveReaderAtTheEndSetsTheErrorAndReadsNothing) {
  const std::vector<uint8_t> bytes = {1, 2, 3, 4, 5, 6, 7};
  SaveReader in(bytes);
  in.Seek(4);
  int32_t v = 99;
  EXPECT_FALSE(in.ReadInt32(&v)) << "three bytes remain";
  EXPECT_EQ(v, 99);
  EXPECT_TRUE(in.Failed());
  EXPECT_EQ(in.Position(), 4);
  uint8_t b = 0;
  // A byte is still available at position 4, so it is the earlier failure that stops this read.
  EXPECT_FALSE(in.ReadByte(&b)) << "every reader stops at the error";

  // The reader's size bounds reads even when the bytes go on.
  SaveReader shorter(bytes.data(), 3);
  EXPECT_FALSE(shorter.ReadInt32(&v));
  // A string whose count passes the end.
  const std::vector<uint8_t> text = {10, 0, 'a', 'b'};
  SaveReader cut(text);
  std::string s = "kept";
  // The count of 10 can be read but only two bytes follow. Position and target both go back to
  // what they were before the call.
  EXPECT_FALSE(cut.ReadString(&s, 2));
  EXPECT_EQ(s, "kept");
  EXPECT_TRUE(cut.Failed());
  EXPECT_EQ(cut.Position(), 0) << "the count is given back";
}

// The trace lists where each 4-byte item starts: an int32, a count, the
// count of a text with a 4-byte count (also when its text passes the end);
// not 2-byte and 1-byte items, nor a read that fails, nor reads once the
// trace is stopped.
TEST_F(DataTest, ASaveReadersTraceListsTheStartOfEveryFourByteItem) {
  const std::vector<uint8_t> bytes = {
      7, 0, 0, 0,                 // 0: int32
      2, 0,                       // 4: int16
      9,                          // 6: byte
      2, 0, 'a', 0,               // 7: text, 2-byte count
      3, 0, 0, 0, 'b', 'c', 0,    // 11: text, 4-byte count
      1, 0, 0, 0, 0xAA,           // 18: count of one byte-sized item, the item
      5, 0, 0, 0, 'd',            // 23: text, 4-byte count passing the end
  };
  std::vector<int> starts;
  SaveReader in(bytes);
  in.TraceWords(&starts);
  int32_t i32 = 0;
  int16_t i16 = 0;
  uint8_t u8 = 0;
  std::string text;
  EXPECT_TRUE(in.ReadInt32(&i32));
  EXPECT_TRUE(in.ReadInt16(&i16));
  EXPECT_TRUE(in.ReadByte(&u8));
  EXPECT_TRUE(in.ReadString(&text, 2));
  EXPECT_EQ(text, "a");
  EXPECT_TRUE(in.ReadString(&text, 4));
  EXPECT_EQ(text, "bc");
  int32_t count = 0;
  EXPECT_TRUE(in.ReadCount(&count, 1));
  EXPECT_EQ(count, 1);
  EXPECT_TRUE(in.ReadByte(&u8));
  // The count at 23 says 5 with one byte left. Its start is traced when the count is read and
  // stays in the list although the position returns to 23.
  EXPECT_FALSE(in.ReadString(&text, 4));
  EXPECT_EQ(in.Position(), 23);
  // Five bytes lie from 23 to the end, enough for an int32, so only the failed state refuses it,
  // and nothing is traced.
  EXPECT_FALSE(in.ReadInt32(&i32)) << "the reader has failed";
  EXPECT_EQ(starts, (std::vector<int>{0, 11, 18, 23}));

  SaveReader stopped(bytes);
  starts.clear();
  stopped.TraceWords(&starts);
  EXPECT_TRUE(stopped.ReadInt32(&i32));
  // Passing null ends the trace but not the reading: the text at 11 has a 4-byte count and is no
  // longer listed, while the position still reaches 18.
  stopped.TraceWords(nullptr);
  EXPECT_TRUE(stopped.ReadInt16(&i16));
  EXPECT_TRUE(stopped.ReadByte(&u8));
  EXPECT_TRUE(stopped.ReadString(&text, 2));
  EXPECT_TRUE(stopped.ReadString(&text, 4));
  EXPECT_EQ(starts, (std::vector<int>{0}));
  EXPECT_EQ(stopped.Position(), 18);
}

// ---- The loading pattern ------------------------------------------------

class DataFilePatternTest : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    writer_ = std::make_unique<fixture::GameFolderWriter>(dir_.Path());
  }
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    EXPECT_TRUE(writer_->Bytes(name, bytes)) << writer_->Error();
    return writer_->PathOf(name).string();
  }
  // Opens a common-event style file, consumes `consume` body bytes, closes.
  // Answers the exit code, or -1 when the program went on.
  int Load(const std::string& path, size_t consume, std::vector<uint8_t>* body = nullptr, bool* utf8 = nullptr) {
    // A failed check surfaces as the exception ExitCalled, so its code can be returned. Reaching
    // the end of the try block means that the file was accepted.
    try {
      DataFileReader in;
      EXPECT_EQ(OpenDataFile(path.c_str(), kDataFileHeader, kDataFileTypeCommon, &in), DataFileOpen::kOpened);
      // The body starts after the 10-byte header. It is copied before CloseDataFile, which empties
      // the reader.
      if (body) body->assign(in.Bytes().begin() + 10, in.Bytes().end());
      if (utf8) *utf8 = in.TextIsUtf8();
      // Moves relative to the position after opening, because the check covers what lies between
      // there and the final position.
      in.Seek(in.Position() + static_cast<int>(consume));
      CloseDataFile(in, path.c_str(), kDataFileHeader);
      EXPECT_TRUE(in.Bytes().empty()) << "the bytes go after the check";
      return -1;
    } catch (const ExitCalled& e) {
      return e.code;
    }
  }
  test::TempDir dir_;
  std::unique_ptr<fixture::GameFolderWriter> writer_;
};

const std::vector<uint8_t> kBody = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

TEST_F(DataFilePatternTest, TheClosingCheckSparesGoodFilesAndRenamesBrokenOnes) {
  auto options = [](bool scrambled, std::array<uint8_t, 3> seeds, std::optional<uint8_t> check) {
    fixture::DataFileOptions o;
    o.scrambled = scrambled;
    o.seeds = seeds;
    o.checkByte = check;
    return o;
  };
  // A plain file whose three seed bytes are all 0 is not checked, so even a wrong check byte
  // passes. One seed byte other than 0 is enough to turn the check on, and scrambled files with
  // such seeds are checked as well.
  struct Case {
    const char* what;
    fixture::DataFileOptions options;
    int flip;  // absolute offset inverted after writing, or -1
    bool broken;
  } cases[] = {
      {"plain, seed bytes 0, wrong check byte: never checked", options(false, {0, 0, 0}, 0x77), -1, false},
      {"plain, seed bytes not 0, right check byte", options(false, {1, 0, 0}, std::nullopt), -1, false},
      {"plain, seed bytes not 0, wrong check byte", options(false, {0, 0, 5}, 0x77), -1, true},
      {"scrambled and intact", options(true, {9, 8, 7}, std::nullopt), -1, false},
      {"scrambled, one byte changed after scrambling", options(true, {9, 8, 7}, std::nullopt), 14, true},
      {"scrambled with one seed, last byte changed", options(true, {0, 0, 200}, std::nullopt), 21, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "Data/BasicData/File" + std::to_string(n++) + ".dat";
    std::vector<uint8_t> bytes = fixture::EncodeDataFile(fixture::kDataFileForm, fixture::kTypeCommon, kBody, c.options);
    // Offsets count from the start of the file. Behind the 10-byte header, 14 is the fifth body
    // byte and 21 is the last of the twelve.
    if (c.flip >= 0) bytes[static_cast<size_t>(c.flip)] ^= 0xFF;
    const std::string path = Write(name, bytes);
    std::vector<uint8_t> body;
    const int code = Load(path, kBody.size(), &body);
    if (!c.broken) {
      EXPECT_EQ(code, -1);
      EXPECT_EQ(body, kBody) << "the body reads back plain";
      EXPECT_TRUE(fs::exists(path));
      continue;
    }
    EXPECT_EQ(code, 1);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(fs::exists(path + ".broken"));
  }
}

TEST_F(DataFilePatternTest, OnlyTheConsumedBytesAreChecked) {
  // The check byte covers the first 5 body bytes; the rest is left unread.
  fixture::DataFileOptions o;
  o.seeds = {0, 1, 0};
  // The sum is 15. Consuming a sixth byte adds 6 and gives 21, which no longer matches, so the
  // second load exits.
  o.checkByte = static_cast<uint8_t>(1 + 2 + 3 + 4 + 5);
  const std::string path = Write("a.dat", fixture::EncodeDataFile(fixture::kDataFileForm, fixture::kTypeCommon, kBody, o));
  EXPECT_EQ(Load(path, 5), -1);
  EXPECT_EQ(Load(path, 6), 1);
}

TEST_F(DataFilePatternTest, ASecondBrokenCopyGetsOneMoreX) {
  fixture::DataFileOptions o;
  o.seeds = {3, 3, 3};
  o.scrambled = true;
  o.checkByte = 0;
  const std::vector<uint8_t> bytes = fixture::EncodeDataFile(fixture::kDataFileForm, fixture::kTypeCommon, kBody, o);
  const std::string path = Write("Data/c.dat", bytes);
  EXPECT_EQ(Load(path, kBody.size()), 1);
  // The first load renamed the file, so it has to be written again before the second. As .broken
  // is then taken, the new copy becomes .brokenx.
  Write("Data/c.dat", bytes);
  EXPECT_EQ(Load(path, kBody.size()), 1);
  EXPECT_TRUE(fs::exists(path + ".broken"));
  EXPECT_TRUE(fs::exists(path + ".brokenx"));
  EXPECT_EQ(test::ReadFile(path + ".broken"), test::ReadFile(path + ".brokenx")) << "the first is not replaced";
}

TEST_F(DataFilePatternTest, TheBrokenMessageGoesToTheReporterOrAtStartUpToABox) {
  g_MessageLanguage = 0;
  fixture::DataFileOptions o;
  o.seeds = {0, 0, 1};
  o.checkByte = 1;
  const std::vector<uint8_t> bytes = fixture::EncodeDataFile(fixture::kDataFileForm, fixture::kTypeCommon, kBody, o);
  for (bool gateOpen : {true, false}) {
    SCOPED_TRACE(gateOpen ? "during play" : "at start-up");
    // A fresh reporter in each round drops the earlier report, so the size check below sees this
    // load only.
    test::Reporter() = test::FakeReporter();
    test::Reporter().gateOpen = gateOpen;
    const int boxesBefore = PlatformTest_LastMessageBox().count;
    // Removes the renamed file of the first round, so both rounds start with that name free.
    fs::remove(dir_.Path() / "x.broken");
    const std::string path = Write("x", bytes);
    EXPECT_EQ(Load(path, kBody.size()), 1);
    // The message names the path as it was before the renaming.
    const std::string message = FormatMessageText(
        "ファイル %s が改竄されたか、破損している可能性があります。\nファイル名を変更しました。", path.c_str());
    // The report is recorded whether the gate is open or not; a closed gate adds a message box
    // with the same text.
    ASSERT_EQ(test::Reporter().reports.size(), 1u);
    const test::RecordedReport& r = test::Reporter().reports[0];
    EXPECT_TRUE(r.flushSaves);
    EXPECT_EQ(r.message, message);
    EXPECT_EQ(r.location, "");
    EXPECT_EQ(r.detail, "");
    const PlatformMessageBox box = PlatformTest_LastMessageBox();
    if (gateOpen) {
      EXPECT_EQ(box.count, boxesBefore) << "the report box is enough";
    } else {
      EXPECT_EQ(box.count, boxesBefore + 1);
      EXPECT_EQ(box.text, message);
    }
  }
}

TEST_F(DataFilePatternTest, MissingShortAndUnrenamableFiles) {
  // Starts with content, so the checks after a damaged open show that the old bytes were dropped.
  DataFileReader in({1, 2, 3});
  EXPECT_EQ(OpenDataFile((dir_.Str() + "/none.dat").c_str(), kDataFileHeader, 'C', &in), DataFileOpen::kMissing);
  // Nine bytes, one fewer than the 10-byte header.
  const std::string shortFile = Write("short.dat", {'x', 'N', 0, 0, 'A', 'R', 0, 'V', 'C'});
  EXPECT_EQ(OpenDataFile(shortFile.c_str(), kDataFileHeader, 'C', &in), DataFileOpen::kDamaged);
  EXPECT_TRUE(in.Bytes().empty());
  EXPECT_EQ(in.Remaining(), 0);
  // An empty file exists, so it counts as damaged and not as missing.
  const std::string empty = Write("empty.dat", {});
  EXPECT_EQ(OpenDataFile(empty.c_str(), kMapFileHeader, 'M', &in), DataFileOpen::kDamaged);

  // A file that cannot be renamed (here: one that is not on disk, as a file
  // inside an archive) keeps its name; the message and the exit follow.
  fixture::DataFileOptions o;
  o.seeds = {1, 1, 1};
  o.scrambled = true;
  o.checkByte = 0;
  EXPECT_EQ(RenameBrokenFile(dir_.Str() + "/in/archive.dat"), "");
  // Opened from memory under a path that is not on disk, so the check can fail while there is
  // nothing to rename.
  ASSERT_EQ(
      OpenDataFileBytes(fixture::EncodeDataFile(fixture::kDataFileForm, 'C', kBody, o), kDataFileHeader, 'C', &in),
      DataFileOpen::kOpened);
  in.Seek(in.Position() + static_cast<int>(kBody.size()));
  try {
    CloseDataFile(in, (dir_.Str() + "/in/archive.dat").c_str(), kDataFileHeader);
    ADD_FAILURE() << "the program went on";
  } catch (const ExitCalled& e) {
    EXPECT_EQ(e.code, 1);
  }
  // This is the count for the whole test: the three failed opens above showed no box of their own,
  // and only the failed close did.
  EXPECT_EQ(PlatformTest_LastMessageBox().count, 1);
}

TEST_F(DataFilePatternTest, TheDataFileDirectiveWritesEveryHeaderForm) {
  // Three files that differ in header layout, text encoding and damage. In the map file the body
  // bytes 01 02 add up to 3 while the check byte says 1, and a seed byte of 9 makes sure that the
  // check takes place.
  const std::string description = R"(
datafile Data/BasicData/CommonEvent.dat <<END
type C
encoding jpn_jpn.932
scramble 4 5 6
body 10 20 30 40
END
datafile Data/MapData/Map001.mps <<END
layout map
seedbytes 0 0 9
check 1
body 01 02
END
datafile Data/BasicData/Tampered.dat <<END
scramble 1 2 3
body 10 20 30 40
flip 12
END
)";
  std::string error;
  ASSERT_TRUE(fixture::WriteDescription(description, *writer_, &error)) << error;

  const std::string common = writer_->PathOf("Data/BasicData/CommonEvent.dat").string();
  std::vector<uint8_t> body;
  // Starts as true so that the open has to change it: this file names a code page, so its text is
  // not UTF-8.
  bool utf8 = true;
  EXPECT_EQ(Load(common, 4, &body, &utf8), -1);
  EXPECT_EQ(body, (std::vector<uint8_t>{0x10, 0x20, 0x30, 0x40}));
  EXPECT_FALSE(utf8);
  EXPECT_EQ(g_LastDataFileTextIsUtf8, 0);

  const std::string map = writer_->PathOf("Data/MapData/Map001.mps").string();
  DataFileReader in;
  ASSERT_EQ(OpenDataFile(map.c_str(), kMapFileHeader, 'M', &in), DataFileOpen::kOpened);
  // The map header takes 20 bytes, twice the length of the other form, so the body starts later.
  EXPECT_EQ(in.Position(), 20);
  EXPECT_TRUE(in.TextIsUtf8());
  EXPECT_EQ(g_LastDataFileTextIsUtf8, 1);
  // Both body bytes must be consumed before closing, since the check covers only what was passed
  // over.
  in.Seek(in.Position() + 2);
  EXPECT_THROW(CloseDataFile(in, map.c_str(), kMapFileHeader), ExitCalled) << "plain with a seed byte and a wrong sum";

  const std::string tampered = writer_->PathOf("Data/BasicData/Tampered.dat").string();
  EXPECT_EQ(Load(tampered, 4), 1);
  EXPECT_TRUE(fs::exists(tampered + ".broken"));
}

}  // namespace
}  // namespace narv
