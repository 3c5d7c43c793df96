/*
 * Checks the message rows themselves, without the lookup. A small conversion reader, tested first,
 * shows that a translation takes the same arguments as its key; the other tests look at duplicate
 * keys, encoding, line ends and tags. The tests walk MessageRows() and change nothing, so their
 * order does not matter.
 */
#include "catalogue/message_table.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/services_files.h"

namespace narv {
namespace {

// The printf conversions of a text, each as written ("%5d", "%I64d", ...),
// read independently of the formatter. "%%" is not a conversion. A "%" that
// starts nothing valid is returned as "<stray %>" so the test sees it.
std::vector<std::string> Conversions(std::string_view text) {
  std::vector<std::string> found;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    if (i + 1 < text.size() && text[i + 1] == '%') {
      ++i;
      continue;
    }
    // j passes flags, width and precision and never goes beyond the end of the text. The casts to
    // unsigned char matter because UTF-8 bytes can be negative as char, which isdigit does not
    // accept.
    size_t j = i + 1;
    while (j < text.size() && std::string_view("-+ #0").find(text[j]) != std::string_view::npos) ++j;
    while (j < text.size() && isdigit(static_cast<unsigned char>(text[j]))) ++j;
    if (j < text.size() && text[j] == '.') {
      ++j;
      while (j < text.size() && isdigit(static_cast<unsigned char>(text[j]))) ++j;
    }
    if (text.substr(j, 3) == "I64") j += 3;
    if (j < text.size() && std::string_view("dius").find(text[j]) != std::string_view::npos) {
      found.emplace_back(text.substr(i, j + 1 - i));
      i = j;
    } else {
      found.emplace_back("<stray %>");
    }
  }
  return found;
}

std::string Shown(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else out += c;
  }
  return out;
}

bool HasBareLineFeed(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return true;
  }
  return false;
}

TEST(MessageTableTest, ConversionReaderSeesEveryForm) {
  EXPECT_EQ(Conversions("a %d b %s %.2i %5d %I64d.%I64dms 100%% x"),
            (std::vector<std::string>{"%d", "%s", "%.2i", "%5d", "%I64d", "%I64d"}));
  // The blank is read as a flag, but "o" is no conversion letter, so the "%" is stray.
  EXPECT_EQ(Conversions("50% off"), std::vector<std::string>{"<stray %>"});
}

TEST(MessageTableTest, EveryEnglishTextKeepsTheConversionsOfItsKey) {
  for (const MessageRow& row : MessageRows()) {
    const auto keyConversions = Conversions(row.key);
    // The order counts as well as the set, since one argument list fills both texts.
    EXPECT_EQ(Conversions(row.english), keyConversions) << Shown(row.key) << "\n  => " << Shown(row.english);
    for (const std::string& c : keyConversions) EXPECT_NE(c, "<stray %>") << Shown(row.key);
  }
}

TEST(MessageTableTest, HoldsEachKeyOnceExceptTheArrowsWhichAreReplacedInEnglish) {
  std::map<std::string_view, std::vector<std::string_view>> englishByKey;
  std::vector<std::string_view> keyOrder;
  for (const MessageRow& row : MessageRows()) {
    if (!englishByKey.contains(row.key)) keyOrder.push_back(row.key);
    englishByKey[row.key].push_back(row.english);
  }
  EXPECT_EQ(keyOrder.size(), 375u);
  EXPECT_EQ(keyOrder.front(), "Main 初期化開始\n");
  EXPECT_EQ(keyOrder.back(), "* ValWatch機能が使われているためコモンイベント高速化「オフ」で起動します。");

  // Row order matters: the lookup lets the later row win, so the arrow itself must come second.
  // The four repeats make 379 rows for 375 keys.
  const std::map<std::string_view, std::vector<std::string_view>> twice = {
      {"←", {"Left", "←"}}, {"↑", {"Up", "↑"}}, {"→", {"Right", "→"}}, {"↓", {"Down", "↓"}}};
  for (const auto& [key, english] : englishByKey) {
    auto it = twice.find(key);
    if (it != twice.end()) {
      EXPECT_EQ(english, it->second) << key;
    } else {
      EXPECT_EQ(english.size(), 1u) << Shown(key);
    }
  }
}

TEST(MessageTableTest, TextsAreWholeUtf8AndKeepLineEndsAndTags) {
  for (const MessageRow& row : MessageRows()) {
    for (std::string_view text : {row.key, row.english}) {
      ASSERT_FALSE(text.empty());
      // U+FFFD is what a decoder puts in place of invalid UTF-8, so finding it means a broken
      // text.
      EXPECT_EQ(SvcToWide(65001, text).find(u'\uFFFD'), std::u16string::npos) << Shown(text);
      // The lookup answers a C string, which a zero byte would cut short.
      EXPECT_EQ(text.find('\0'), std::string_view::npos);
    }
    // A log or debug line ends its line in both languages, and a message box
    // text breaks its lines with CR LF in both.
    EXPECT_EQ(row.key.ends_with('\n'), row.english.ends_with('\n')) << Shown(row.key);
    EXPECT_EQ(HasBareLineFeed(row.key), HasBareLineFeed(row.english)) << Shown(row.english);
    // "<TITLE>" does not match inside "<TITLE_PLUS>" because of its closing bracket, so each tag
    // is checked by itself.
    for (std::string_view tag : {"<TITLE>", "<TITLE_PLUS>", "<SOFT>"}) {
      if (row.key.find(tag) != std::string_view::npos) {
        EXPECT_NE(row.english.find(tag), std::string_view::npos) << tag << " in " << Shown(row.english);
      }
    }
  }
}

}  // namespace
}  // namespace narv
