// Every language file carries both containers with every key exactly once, and each text keeps
// the format conversions and the markup of its English original.
#include <gtest/gtest.h>

#include <algorithm>

#include "skin/skin_files.h"

namespace skin_test {
namespace {

class LanguageFileTest : public testing::TestWithParam<Language> {
 protected:
  static void SetUpTestSuite() {
    english_ = new LanguageFile(LoadLanguageFile("language_english.xml"));
  }
  static void TearDownTestSuite() {
    delete english_;
    english_ = nullptr;
  }

  void SetUp() override {
    file_ = LoadLanguageFile(GetParam().file);
    ASSERT_TRUE(english_->loaded) << english_->error;
    ASSERT_TRUE(file_.loaded) << GetParam().file << ": " << file_.error;
  }

  // Calls check(page, key, text, englishText) for every key of both containers.
  template <typename Check>
  void ForEachText(Check check) {
    for (const auto& [page, keys] : {std::pair{"install_page", &InstallPageKeys()},
                                     std::pair{"message_page", &MessagePageKeys()}}) {
      for (const std::string& key : *keys) {
        check(page, key, TextOf(file_, page, key), TextOf(*english_, page, key));
      }
    }
  }

  static LanguageFile* english_;
  LanguageFile file_;
};

LanguageFile* LanguageFileTest::english_ = nullptr;

TEST_P(LanguageFileTest, HasBothContainersWithEveryKeyOnce) {
  for (const auto& [page, keys] : {std::pair{"install_page", &InstallPageKeys()},
                                   std::pair{"message_page", &MessagePageKeys()}}) {
    auto labels = file_.pages.find(page);
    ASSERT_NE(labels, file_.pages.end()) << "container " << page << " is missing";
    for (const std::string& key : *keys) {
      auto found = labels->second.find(key);
      EXPECT_TRUE(found != labels->second.end() && found->second.size() == 1)
          << page << "/" << key << " must occur exactly once";
    }
    for (const auto& [key, texts] : labels->second) {
      EXPECT_NE(std::find(keys->begin(), keys->end(), key), keys->end())
          << page << "/" << key << " is not a key of the installer";
    }
  }
}

TEST_P(LanguageFileTest, KeepsTheFormatConversionsOfEnglish) {
  ForEachText([](const std::string& page, const std::string& key, const std::string& text,
                 const std::string& english) {
    auto mine = FormatSpecifiers(text);
    auto theirs = FormatSpecifiers(english);
    // A translation may move "%%" before the number, so only the multiset has to agree.
    std::sort(mine.begin(), mine.end());
    std::sort(theirs.begin(), theirs.end());
    EXPECT_EQ(mine, theirs) << page << "/" << key << ": " << text;
  });
}

TEST_P(LanguageFileTest, KeepsTheMarkupOfEnglishBalanced) {
  ForEachText([](const std::string& page, const std::string& key, const std::string& text,
                 const std::string& english) {
    auto mine = MarkupTags(text);
    auto theirs = MarkupTags(english);
    const MarkupBalance balance = CheckBalance(mine);
    EXPECT_TRUE(balance.wellNested) << page << "/" << key << ": " << text;
    EXPECT_EQ(balance.unclosed, 0) << page << "/" << key << ": " << text;
    // English closes a colour it never opened in some message texts; the toolkit ignores
    // such closers, and the translations carry the same ones.
    EXPECT_EQ(balance.strayClosers, CheckBalance(theirs).strayClosers) << page << "/" << key;
    // Word order may differ; fonts, colours and links may not.
    std::sort(mine.begin(), mine.end());
    std::sort(theirs.begin(), theirs.end());
    EXPECT_EQ(mine, theirs) << page << "/" << key << ": " << text;
  });
}

TEST_P(LanguageFileTest, TranslatesEveryTextThatEnglishHas) {
  ForEachText([this](const std::string& page, const std::string& key, const std::string& text,
                     const std::string& english) {
    EXPECT_EQ(text.empty(), english.empty()) << page << "/" << key;
    // Sentences must be translated, not copied; short words like "OK" may stay as they are.
    if (GetParam().index != 0 && english.size() > 40) {
      EXPECT_NE(text, english) << page << "/" << key << " is not translated";
    }
  });
}

INSTANTIATE_TEST_SUITE_P(AllLanguages, LanguageFileTest, testing::ValuesIn(Languages()),
                         [](const testing::TestParamInfo<Language>& info) {
                           std::string name = info.param.file;
                           return name.substr(9, name.size() - 13);  // language_X.xml -> X
                         });

TEST(LanguageHelpersTest, FindsConversionsAndStrayPercentSigns) {
  EXPECT_EQ(FormatSpecifiers("{c #3489FF}%0.f%%{/c}"), (std::vector<std::string>{"%0.f", "%%"}));
  EXPECT_EQ(FormatSpecifiers("frei: %.1fGB"), (std::vector<std::string>{"%.1f"}));
  EXPECT_EQ(FormatSpecifiers("%%%0.f"), (std::vector<std::string>{"%%", "%0.f"}));
  EXPECT_EQ(FormatSpecifiers("50% von %s"), (std::vector<std::string>{"%s", "<stray %>"}));
  // A bare percent sign before a word can read as a conversion with a flag.
  EXPECT_EQ(FormatSpecifiers("50% done"), (std::vector<std::string>{"% d"}));
}

TEST(LanguageHelpersTest, ReadsMarkupAsTheToolkitDoes) {
  const auto tags = MarkupTags("{f 1}a{c #000000}b{/c}{/f} {x}{N} {ab} {n}");
  const std::vector<MarkupTag> expected = {{false, 'f', "1"}, {false, 'c', "#000000"},
                                           {true, 'c', ""},   {true, 'f', ""},
                                           {false, 'x', ""},  {false, 'n', ""}};
  EXPECT_EQ(tags, expected);
  const MarkupBalance stray = CheckBalance(MarkupTags("{f 1}text{/c}{/f}"));
  EXPECT_TRUE(stray.wellNested);
  EXPECT_EQ(stray.strayClosers, 1);
  EXPECT_FALSE(CheckBalance(MarkupTags("{f 1}{c #000000}x{/f}{/c}")).wellNested);
  EXPECT_EQ(CheckBalance(MarkupTags("{a}{u}x{/u}")).unclosed, 1);
}

}  // namespace
}  // namespace skin_test
