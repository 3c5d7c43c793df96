/*
 * Checks the lookups that answer a Japanese key with the text for g_MessageLanguage, narrow
 * through LocalizeMessage and wide through LocalizeMessageW. The language and the built tables are
 * shared globals, so the fixture resets them around every test, and a test changes language by
 * assigning the global and looking up again. Narrow hits go into a ring of 30 slots that belongs
 * to the calling thread, while a miss answers a constant. Several tests hold raw pointers on
 * purpose, to show how long an answer lasts, and the last two look texts up from several threads.
 */
#include "catalogue/message_catalogue.h"

#include <gtest/gtest.h>

#include <barrier>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/message_table.h"
#include "platform/services_files.h"
#include "platform/state/state.h"

namespace narv {
namespace {

constexpr std::string_view kError = "<ERROR STRING>";

// UTF-16 back to UTF-8 through the platform's narrowing, the opposite
// direction to the widening the catalogue uses, so a wide answer must
// survive the round trip to match.
std::string NarrowUtf16(const char16_t* text) { return SvcFromWide(65001, text); }

class MessageCatalogueTest : public ::testing::Test {
 protected:
  // The reset runs on both sides of a test: before it for a known English start, after it so that
  // a language left at 0 or 2 does not reach other tests in the same program.
  void SetUp() override { ResetMessageCatalogue(); }
  void TearDown() override { ResetMessageCatalogue(); }
};

TEST_F(MessageCatalogueTest, StartsInEnglish) {
  EXPECT_EQ(g_MessageLanguage, 1);
  EXPECT_STREQ(LocalizeMessage("エラー"), "Error");
  g_MessageLanguage = 0;
  ResetMessageLanguage();
  EXPECT_EQ(g_MessageLanguage, 1);
}

TEST_F(MessageCatalogueTest, AnswersTheRowOfTheCurrentLanguage) {
  struct Case {
    const char* what;
    int language;
    std::string_view key;
    std::string_view expected;
  };
  // Keys match byte for byte, so a lost blank, an LF for a CR LF or a half-width blank is a miss.
  // A key held by two rows answers with the later one: the rows for "←" give "Left" and then "←",
  // and English gets "←".
  const Case cases[] = {
      {"Japanese answers the key itself", 0, "エラー", "エラー"},
      {"English row", 1, "エラー", "Error"},
      {"later arrow row wins", 1, "←", "←"},
      {"later arrow row wins", 1, "↑", "↑"},
      {"later arrow row wins", 1, "→", "→"},
      {"later arrow row wins", 1, "↓", "↓"},
      {"arrow in Japanese", 0, "→", "→"},
      {"font face differs by language", 0, "Meiryo", "Meiryo"},
      {"font face differs by language", 1, "Meiryo", "MS Gothic"},
      {"gauge mark with its blank", 1, "□ ", "|"},
      {"gauge mark with its blank", 1, "■ ", "/"},
      {"gauge mark in Japanese", 0, "□ ", "□ "},
      {"the mark without its blank is no key", 1, "□", kError},
      {"the mark without its blank is no key", 0, "□", kError},
      {"row answering Japanese in English", 1,
       "DB読込 ERROR7：変数を格納すべき場所に文字列を代入しようとしました (タイプ名を%dに)",
       "DB読込 ERROR7：変数を格納すべき場所に文字列を代入しようとしました (タイプ名を%dに)"},
      {"row answering Japanese in English", 1,
       "[ダウンロード] ﾃｽﾄ専用ｴﾗｰ:絶対ｱﾄﾞﾚｽ指定か上位ﾌｫﾙﾀﾞ指定(..)が行われています。",
       "[ダウンロード] ﾃｽﾄ専用ｴﾗｰ:絶対ｱﾄﾞﾚｽ指定か上位ﾌｫﾙﾀﾞ指定(..)が行われています。"},
      {"English word rows repeat themselves", 1, "Delete", "Delete"},
      {"except Delay Reset", 1, "Delay Reset", "Reset Delay"},
      {"key with embedded quotes", 0, "コモンイベントファイル \"%s\"が破損しています。",
       "コモンイベントファイル \"%s\"が破損しています。"},
      {"control-code backslash is a character", 0, "エラー：\\v[の「]」が見つかりません",
       "エラー：\\v[の「]」が見つかりません"},
      {"empty key", 1, "", kError},
      {"empty key", 0, "", kError},
      {"extra trailing blank", 0, "エラー ", kError},
      {"one character differs", 0, "エラ-", kError},
      {"LF where the key has CR LF", 0, "%sに書き込めませんでした。\nアクセス権限などをご確認下さい。", kError},
      {"half-width blank where the key has a full-width one", 1,
       "<TITLE><TITLE_PLUS> <SOFT> F4:画面変更 / F8:情報変更", kError},
      {"caption template keeps its tags", 1, "<TITLE><TITLE_PLUS>　 <SOFT>　 F4:画面変更 / F8:情報変更",
       "<TITLE><TITLE_PLUS>   <SOFT>   F4:Change Display / F8:Change Info"},
      {"no rows for another language", 2, "エラー", kError},
      {"no rows for another language", -1, "Meiryo", kError},
  };
  for (const Case& c : cases) {
    g_MessageLanguage = c.language;
    EXPECT_EQ(LocalizeMessage(c.key), c.expected) << c.what;
    EXPECT_EQ(NarrowUtf16(LocalizeMessageW(c.key)), c.expected) << c.what << " (wide)";
  }
}

// A message box's buttons speak the language its texts were answered in,
// whatever characters the texts hold (an English message may name a
// Japanese file); a miss leaves the language as it was.
TEST_F(MessageCatalogueTest, EachAnswerTellsThePlatformItsLanguageForTheBoxButtons) {
  g_MessageLanguage = 0;
  // Each hit after the first has to flip the flag: to false, back to true, then to false again.
  // The miss comes while the flag is true, so a miss that cleared it would show.
  LocalizeMessage("エラー");
  EXPECT_TRUE(platform::MessagesJapanese()) << "a Japanese answer";
  LocalizeMessage("no such key");
  EXPECT_TRUE(platform::MessagesJapanese()) << "a miss answers nothing";
  g_MessageLanguage = 1;
  LocalizeMessageW("エラー");
  EXPECT_FALSE(platform::MessagesJapanese()) << "an English wide answer";
  g_MessageLanguage = 0;
  LocalizeMessageW("エラー");
  EXPECT_TRUE(platform::MessagesJapanese()) << "a Japanese wide answer";
  g_MessageLanguage = 1;
  LocalizeMessage("エラー");
  EXPECT_FALSE(platform::MessagesJapanese()) << "an English answer";
}

TEST_F(MessageCatalogueTest, MissAnswersTheConstantInBothForms) {
  const char* narrow = LocalizeMessage("no such message");
  EXPECT_STREQ(narrow, "<ERROR STRING>");
  EXPECT_EQ(std::u16string_view(LocalizeMessageW("no such message")), u"<ERROR STRING>");
  // The constant outlives any number of later lookups.
  for (int i = 0; i < 40; ++i) LocalizeMessage("エラー");
  // Forty hits go once round the 30 slots and beyond, so a miss text kept in the ring would read
  // "Error" by now.
  EXPECT_STREQ(narrow, "<ERROR STRING>");
  EXPECT_EQ(FormatMessageText(narrow, 12, "unused"), "<ERROR STRING>");
}

TEST_F(MessageCatalogueTest, AnswerLivesForTwentyNineFurtherHitsAndMissesDoNotCount) {
  const char* first = LocalizeMessage("エラー");
  ASSERT_STREQ(first, "Error");
  std::vector<const char*> slots{first};
  for (int i = 1; i < 30; ++i) {
    LocalizeMessage("missing key");  // does not step the ring
    LocalizeMessage("");
    slots.push_back(LocalizeMessage(i % 2 ? "Meiryo" : "なし"));
  }
  EXPECT_STREQ(first, "Error") << "after 29 further hits";
  // All 30 pointers must differ. A miss that stepped the ring would use up slots and make two of
  // these hits share one.
  for (size_t i = 0; i < slots.size(); ++i) {
    for (size_t j = i + 1; j < slots.size(); ++j) EXPECT_NE(slots[i], slots[j]) << i << " " << j;
  }
  // The 30th further hit takes the first answer's slot.
  EXPECT_EQ(LocalizeMessage("画面モード調整"), first);
  // The pointer is the same but its text is new, so a caller that needs an answer for longer has
  // to copy it.
  EXPECT_STREQ(first, "Screen Mode Adjustment");
}

TEST_F(MessageCatalogueTest, LanguageChangeRebuildsEachLookupAtItsOwnNextCall) {
  const char* englishNarrow = LocalizeMessage("エラー");
  const char16_t* englishWide = LocalizeMessageW("エラー");
  ASSERT_EQ(std::u16string_view(englishWide), u"Error");

  g_MessageLanguage = 0;
  EXPECT_STREQ(LocalizeMessage("エラー"), "エラー");
  EXPECT_STREQ(englishNarrow, "Error") << "a rebuild leaves earlier ring texts alone";
  // Has to be read before the wide lookup below, which rebuilds the table this pointer leads into.
  EXPECT_EQ(std::u16string_view(englishWide), u"Error") << "the wide table is rebuilt only by its own lookup";
  EXPECT_EQ(std::u16string_view(LocalizeMessageW("エラー")), u"エラー");

  // A language without rows gives a table in which every key misses, and going back to 0 has to
  // fill it again in both forms.
  g_MessageLanguage = 2;
  EXPECT_STREQ(LocalizeMessage("エラー"), "<ERROR STRING>");
  EXPECT_EQ(std::u16string_view(LocalizeMessageW("エラー")), u"<ERROR STRING>");
  g_MessageLanguage = 0;
  EXPECT_STREQ(LocalizeMessage("エラー"), "エラー");
  EXPECT_EQ(std::u16string_view(LocalizeMessageW("エラー")), u"エラー");
}

TEST_F(MessageCatalogueTest, WideAnswerIsTheUtf16OfTheNarrowAnswerForEveryKey) {
  for (int language : {0, 1}) {
    g_MessageLanguage = language;
    for (const MessageRow& row : MessageRows()) {
      const std::string narrow = LocalizeMessage(row.key);
      ASSERT_NE(narrow, kError) << row.key;
      EXPECT_EQ(NarrowUtf16(LocalizeMessageW(row.key)), narrow) << row.key;
      if (language == 0) {
        EXPECT_EQ(narrow, row.key);
      }
    }
  }
}

TEST_F(MessageCatalogueTest, SettingsTemplateDiffersOnlyInItsComment) {
  // The first line ends in CR LF and the others in LF; both are part of the key and must be typed
  // exactly, or the lookup misses.
  const std::string key =
      "[DEFAULT]\r\nStart=%d\nSoftModeFlag=%d\nWindowModeFlag=%d\nSEandBGM=%d  # 0:SE･BGMなし 1:SEのみ "
      "2:BGMのみ 3:SE+BGMあり\nFrameSkip=%d\nProxy=%s\nProxyPort=%s\nScreenShotFlag=%d\nF12_Reset=%d\n"
      "Display_Number=%d\nOld_DirectX_Use=%d\nClipBoard_Use=%d\nMainText_to_ClipBoard=%d\n"
      "SelectedText_to_ClipBoard_F2=%d\n";
  auto fill = [](const char* format) {
    return FormatMessageText(format, 1, 0, 1, 3, 0, "proxy.local", "8080", 1, 1, 0, 0, 1, 0, 1);
  };
  // Cuts from the two blanks before "#" up to the line's LF, which stays. The text must contain
  // that mark, since erase throws when start is npos.
  auto withoutComment = [](std::string text) {
    const size_t start = text.find("  # ");
    return text.erase(start, text.find('\n', start) - start);
  };
  g_MessageLanguage = 0;
  const std::string japanese = fill(LocalizeMessage(key));
  g_MessageLanguage = 1;
  const std::string english = fill(LocalizeMessage(key));
  EXPECT_NE(japanese, english);
  EXPECT_EQ(withoutComment(japanese), withoutComment(english));
  EXPECT_NE(english.find("SEandBGM=3  # 0:No Sound 1:Only SE 2:Only BGM 3:SE+BGM ON\nFrameSkip=0\n"),
            std::string::npos);
  EXPECT_NE(english.find("\nProxy=proxy.local\nProxyPort=8080\n"), std::string::npos);
}

TEST_F(MessageCatalogueTest, ConcurrentFirstBuildsAgree) {
  std::map<std::string_view, std::string_view> english;
  for (const MessageRow& row : MessageRows()) english[row.key] = row.english;  // later rows win

  constexpr int kThreads = 4;
  std::barrier start(kThreads);
  // One counter per thread, written by that thread alone and read after the joins, so no lock is
  // needed.
  std::vector<int> wrong(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Holds the threads until all four are ready. Nothing has been looked up since the reset, so
      // their first lookups meet while the tables are still to be built.
      start.arrive_and_wait();
      for (const auto& [key, text] : english) {
        if (std::string_view(LocalizeMessage(key)) != text) ++wrong[t];
        if (NarrowUtf16(LocalizeMessageW(key)) != text) ++wrong[t];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong, std::vector<int>(kThreads, 0));
}

TEST_F(MessageCatalogueTest, OtherThreadsLookupsNeitherOverwriteNorShortenAnAnswer) {
  // The download thread looks texts up while the main thread holds answers
  // for their whole promised lifetime, and the other way round.
  std::barrier step(2);
  std::string workerKept;
  std::thread worker([&] {
    // The two threads take turns at the barrier. Both take an answer before the first meeting, the
    // main thread looks up before the second, and the worker before the third.
    const char* workerText = LocalizeMessage("Meiryo");
    step.arrive_and_wait();
    step.arrive_and_wait();  // the main thread made 60 lookups meanwhile
    // Copied before the worker's own lookups, which would reuse the slot, and while its thread
    // still runs.
    workerKept = workerText;
    for (int i = 0; i < 60; ++i) LocalizeMessage("なし");
    step.arrive_and_wait();
  });
  const char* mainText = LocalizeMessage("エラー");
  step.arrive_and_wait();
  for (int i = 0; i < 60; ++i) LocalizeMessage("画面モード調整");
  const char* mainLater = LocalizeMessage("読み込みエラー");
  step.arrive_and_wait();
  step.arrive_and_wait();  // the worker made 60 lookups meanwhile
  worker.join();
  EXPECT_EQ(workerKept, "MS Gothic");
  EXPECT_STREQ(mainLater, "Read Error");
  // Sixty further hits are two full turns of 30, so the last "画面モード調整" lies in this slot.
  // mainLater took the next slot, and the worker's 60 hits left it alone.
  EXPECT_STREQ(mainText, "Screen Mode Adjustment") << "only the thread's own lookups reuse its slots";
}

}  // namespace
}  // namespace narv
