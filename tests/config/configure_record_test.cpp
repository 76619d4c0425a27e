// The record itself: loading from the configuration file, parsing a stored answer,
// the dump, and the small text rules (CDN URLs, ".exe", atol).
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "config/CConfigure.h"
#include "config/configure_file_labels.h"
#include "config/number_text.h"
#include "config_fixture.h"
#include "platform/code_page.h"
#include "support/fixture_product.h"
#include "support/test_env.h"

namespace config_test {
namespace {

// Serves labels from a map a test fills in. An absent name returns false and leaves `text`
// untouched, which differs from a label present with an empty text.
class MapLabels : public LabelSource {
 public:
  std::map<std::wstring, std::wstring> labels;
  bool labelText(const std::wstring& name, std::wstring* text) const override {
    auto found = labels.find(name);
    if (found == labels.end()) return false;
    *text = found->second;
    return true;
  }
};

std::unique_ptr<ConfigureFileLabels> ShippedLabels() {
  std::unique_ptr<ConfigureFileLabels> labels = ConfigureFileLabels::FromXml(ShippedConfigureXml());
  // A function that returns a value cannot use ASSERT, so callers check for null themselves before
  // they dereference the result.
  EXPECT_NE(labels, nullptr) << "the build's configure.xml";
  return labels;
}

std::string Element(const std::string& children) {
  return "<Downloader>" + children + "</Downloader>";
}

// The record gets empty services, so these tests cover only what works without an engine, a system
// probe or hosts.
class RecordTest : public ::testing::Test {
 protected:
  // Parses `element` as a stored answer; returns parseDownloadInfoXml's result.
  int Parse(const std::string& element) {
    // Storing and parsing are separate steps: the element stays in the record after the parse,
    // whether that succeeds or not.
    config_.storeDownloadInfoXml(element);
    return config_.parseDownloadInfoXml();
  }

  // Declared before the record, so the capture is already running when the record is constructed.
  LogCapture log_;
  CConfigure config_{159, 1033, 10, ConfigureServices{}};
};

TEST(ConfigureTextRules, CdnUrlsContainCdnOrDlAnywhereCaseSensitively) {
  // The rule is a plain search for "cdn" or "dl" in the whole URL. "download" does not match,
  // since its d and l are never adjacent in that order, and "CDN" fails on case.
  const std::pair<const wchar_t*, bool> cases[] = {
      {L"http://cdn.example.com/velmora/a.exe", true},
      {L"http://dl.localhost:47801/velmora/a.exe", true},
      {L"https://example.com/files/cdn.mirror/a.exe", true},  // in the path too
      {L"https://example.com/velmora/setup_dl.exe", true},
      {L"https://download.example.com/downloads/extra/a.exe", false},
      {L"https://CDN.example.com/a.exe", false},
      {L"", false},
  };
  for (const auto& [url, cdn] : cases) EXPECT_EQ(isCdnUrl(url), cdn) << platform::ToUtf8(url);
}

TEST(ConfigureTextRules, ExeSuffixIsTheLastFourCharactersExactly) {
  // A text of exactly four characters can match, one of three cannot. In "a.exe " the last four
  // characters are "exe ", so one trailing space is enough to fail.
  const std::pair<const wchar_t*, bool> cases[] = {
      {L"screenrecorder_velmora.exe", true},
      {L".exe", true},
      {L"exe", false},
      {L"setup.EXE", false},
      {L"a.exe ", false},
      {L"", false},
      {L"a.exe.apk", false},
  };
  for (const auto& [text, exe] : cases)
    EXPECT_EQ(hasExeSuffix(text), exe) << platform::ToUtf8(text);
}

TEST(ConfigureTextRules, AtolReadsLeadingDigitsAndSaturates) {
  EXPECT_EQ(AtolInt32("159"), 159);
  // Blanks and a sign are accepted in front, and reading stops at the first character that is no
  // digit. Without digits the result is 0, which a caller cannot tell from a real "0".
  EXPECT_EQ(AtolInt32("  \t-42abc"), -42);
  EXPECT_EQ(AtolInt32("+7"), 7);
  EXPECT_EQ(AtolInt32("abc"), 0);
  EXPECT_EQ(AtolInt32(""), 0);
  // Too large a number stops at the limit of the type and does not wrap: eleven nines give
  // 2147483647, and the negative text gives -2147483648.
  EXPECT_EQ(AtolInt32("99999999999"), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(AtolInt32("-99999999999"), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(AtolInt64("123456789012"), 123456789012LL);
  EXPECT_EQ(AtolInt64("999999999999999999999"), std::numeric_limits<int64_t>::max());
}

TEST_F(RecordTest, StartsNotLoadedWithTheFileIds) {
  // The arguments are downloader, language and site id, in this order. Three different values make
  // a swapped pair show.
  CConfigure config(277, 2052, 93, ConfigureServices{});
  EXPECT_EQ(config.loadState, 1);
  EXPECT_EQ(config.loadSource, NotLoaded);
  EXPECT_EQ(config.Downloader_id, 277);
  EXPECT_EQ(config.Language_id, 2052);
  EXPECT_EQ(config.Site_id, 93);
  EXPECT_EQ(config.Downloader_type, 3);
  EXPECT_EQ(config.Software_id, 0);
  EXPECT_EQ(config.Filesize, 0);
  // No value means nothing was stored yet, which is distinct from a stored empty answer.
  EXPECT_FALSE(config.downloadInfoXml.has_value());
}

// Of the product this build is for (a BuiltProduct test: scripts/test runs these for each product).
class BuiltProductRecord : public RecordTest {};

TEST_F(BuiltProductRecord, LoadsFromItsFileKeepingOnlyTheNonCdnUrl) {
  std::unique_ptr<ConfigureFileLabels> labels = ShippedLabels();
  ASSERT_NE(labels, nullptr);
  EXPECT_EQ(config_.loadFromLayout(*labels), 1);
  EXPECT_EQ(config_.loadState, 2);
  EXPECT_EQ(config_.loadSource, LayoutFile);
  EXPECT_EQ(config_.Downloader_type, 1);
  EXPECT_EQ(std::to_string(config_.Downloader_id), testing_support::ProductFact("downloader_id"));
  EXPECT_EQ(platform::ToUtf8(config_.Software_name), testing_support::ProductFact("software_name"));
  // The other fields as the file gives them.
  const std::pair<const wchar_t*, std::wstring> fromFile[] = {
      {L"Site_id", std::to_wstring(config_.Site_id)},
      {L"Language_id", std::to_wstring(config_.Language_id)},
      {L"Software_version", config_.Software_version},
      {L"Process_name", config_.Process_name}};
  for (const auto& [key, value] : fromFile) {
    std::wstring text;
    ASSERT_TRUE(labels->labelText(key, &text));
    EXPECT_EQ(value, text) << platform::ToUtf8(key);
  }
  EXPECT_EQ(config_.Filesize, 0);
  // The shipped Download_url is on the CDN, Extra_download_url on the download host.
  EXPECT_TRUE(isCdnUrl(config_.Download_url)) << platform::ToUtf8(config_.Download_url);
  EXPECT_FALSE(isCdnUrl(config_.Extra_download_url))
      << platform::ToUtf8(config_.Extra_download_url);
  EXPECT_EQ(config_.remoteUrls, std::vector<std::wstring>{config_.Extra_download_url});
}

TEST_F(RecordTest, LoadFromLayoutAfterServiceLoadReplacesEverythingButKeepsLanguage) {
  // Fills the record from an answer first, with a type, a digest and a URL that the file load
  // below has to replace.
  ASSERT_EQ(Parse(Element("<Software_name>From Service</Software_name><Md5>abc</Md5>"
                          "<Language_id>2052</Language_id><Downloader_type>7</Downloader_type>"
                          "<Extra_download_url>https://download.example.com/s.exe"
                          "</Extra_download_url>")),
            1);
  EXPECT_EQ(config_.loadSource, UpdateService);
  EXPECT_EQ(config_.Language_id, 1033) << "Language_id of the answer is ignored";
  EXPECT_EQ(config_.Downloader_type, 7);

  MapLabels labels;
  // The odd texts show the number rule: " 160" reads as 160, "1031x" as 1031 and "abc" as 0. The
  // Filesize does not fit into 32 bits, so a narrower conversion would show.
  labels.labels = {{L"Downloader_id", L" 160"},
                   {L"Language_id", L"1031x"},
                   {L"Site_id", L"abc"},
                   {L"Software_name", L" Padded "},
                   {L"Md5", L""},
                   {L"Filesize", L"12345678901"},
                   {L"Extra_download_url", L"https://download.example.com/f.exe"}};
  EXPECT_EQ(config_.loadFromLayout(labels), 1);
  EXPECT_EQ(config_.loadState, 2);
  EXPECT_EQ(config_.loadSource, LayoutFile);
  // No label supplies the type; the file load itself sets it to 1 over the 7 of the answer.
  EXPECT_EQ(config_.Downloader_type, 1);
  EXPECT_EQ(config_.Downloader_id, 160);
  EXPECT_EQ(config_.Language_id, 1031);
  EXPECT_EQ(config_.Site_id, 0) << "a non-numeric label reads as 0";
  EXPECT_EQ(config_.Software_name, L" Padded ") << "texts are not trimmed";
  EXPECT_EQ(config_.Md5, L"");
  EXPECT_EQ(config_.Filesize, 12345678901LL);
  EXPECT_EQ(config_.remoteUrls, std::vector<std::wstring>{L"https://download.example.com/f.exe"})
      << "the file load starts the list afresh";
}

TEST_F(RecordTest, MissingLabelLeavesTheFieldAsResetLeftIt) {
  MapLabels labels;
  labels.labels = {{L"Software_name", L"Only Name"}};
  config_.loadFromLayout(labels);
  // A missing label is logged and skipped, and the load carries on. The id keeps the constructor's
  // value, whereas a label that is present but not numeric would set it to 0.
  EXPECT_EQ(config_.Downloader_id, 159);
  EXPECT_EQ(config_.Site_id, 10);
  EXPECT_EQ(config_.Language_id, 1033);
  EXPECT_EQ(config_.Software_name, L"Only Name");
  EXPECT_FALSE(log_.Starting(" Configure label missing: Downloader_id").empty());
}

TEST_F(RecordTest, LoadFromLayoutAsksForTheLabelsInTheFileOrder) {
  MapLabels none;
  config_.loadFromLayout(none);
  const std::vector<std::string> expected = {
      " Configure label missing: Downloader_id", " Configure label missing: Software_id",
      " Configure label missing: Site_id",       " Configure label missing: Language_id",
      " Configure label missing: Software_name", " Configure label missing: Software_version",
      " Configure label missing: Process_name",  " Configure label missing: Install_url",
      " Configure label missing: Download_url",  " Configure label missing: Extra_download_url",
      " Configure label missing: Banner_url",    " Configure label missing: Licensefile_url",
      " Configure label missing: Md5",           " Configure label missing: Filesize",
      " Configure label missing: Md5_extra",     " Configure label missing: Cnet_download_url",
  };
  // Compares the whole log, so an additional line, a lost label or a changed order fails the test.
  // Downloader_type is not among the labels asked for.
  EXPECT_EQ(log_.lines(), expected);
}

// Each text key with a value of its own, so a key wired to the wrong field shows.
struct TextKey {
  const wchar_t* name;
  std::wstring CConfigure::*field;
  bool answerDropsLineBreaks;
  // What the answer puts in the value: a line break, or a blank where a line break
  // would make a value that names a file unusable.
  const char* gap = "\n";
};

constexpr TextKey kTextKeys[] = {
    {L"Software_name", &CConfigure::Software_name, false, " "},
    {L"Software_version", &CConfigure::Software_version, false, " "},
    {L"Process_name", &CConfigure::Process_name, true},
    {L"Install_url", &CConfigure::Install_url, false},
    {L"Download_url", &CConfigure::Download_url, true},
    {L"Extra_download_url", &CConfigure::Extra_download_url, true},
    {L"Banner_url", &CConfigure::Banner_url, false},
    {L"Licensefile_url", &CConfigure::Licensefile_url, false},
    {L"Md5", &CConfigure::Md5, false},
    {L"Md5_extra", &CConfigure::Md5_extra, false},
    {L"Cnet_download_url", &CConfigure::Cnet_download_url, false},
};

TEST_F(RecordTest, EachKeyLandsInItsOwnField) {
  MapLabels labels;
  labels.labels = {{L"Downloader_id", L"1"},
                   {L"Software_id", L"2"},
                   {L"Site_id", L"3"},
                   {L"Language_id", L"4"},
                   {L"Filesize", L"5"}};
  std::string element;
  for (const TextKey& key : kTextKeys) {
    labels.labels[key.name] = std::wstring(L"file\n") + key.name;
    std::string name = platform::ToUtf8(key.name);
    element += "<" + name + ">answer" + key.gap + name + "</" + name + ">";
  }
  config_.loadFromLayout(labels);
  EXPECT_EQ(config_.Downloader_id, 1);
  EXPECT_EQ(config_.Software_id, 2);
  EXPECT_EQ(config_.Site_id, 3);
  EXPECT_EQ(config_.Language_id, 4);
  EXPECT_EQ(config_.Filesize, 5);
  for (const TextKey& key : kTextKeys) {
    EXPECT_EQ(config_.*key.field, std::wstring(L"file\n") + key.name) << "file keeps line breaks";
  }

  ASSERT_EQ(Parse(Element(element + "<Downloader_id>11</Downloader_id><Software_id>12</Software_id>"
                                    "<Site_id>13</Site_id><Filesize>15</Filesize>"
                                    "<Downloader_type>16</Downloader_type>")),
            1);
  EXPECT_EQ(config_.Downloader_id, 11);
  EXPECT_EQ(config_.Software_id, 12);
  EXPECT_EQ(config_.Site_id, 13);
  EXPECT_EQ(config_.Filesize, 15);
  EXPECT_EQ(config_.Downloader_type, 16);
  for (const TextKey& key : kTextKeys) {
    std::wstring expected =
        L"answer" + (key.answerDropsLineBreaks ? L"" : platform::FromUtf8(key.gap)) + key.name;
    EXPECT_EQ(config_.*key.field, expected) << platform::ToUtf8(key.name);
  }
}

TEST_F(RecordTest, ResetClearsTheLoadedValuesOnly) {
  // Gives the fields values other than their defaults, so that both the cleared and the kept ones
  // can be told apart after the reset.
  ASSERT_EQ(Parse(Element("<Software_name>N</Software_name><Software_version>2</Software_version>"
                          "<Download_url>https://h/a.exe</Download_url><Md5>m</Md5>"
                          "<Process_name>p</Process_name><Install_url>i</Install_url>"
                          "<Banner_url>b</Banner_url><Licensefile_url>l</Licensefile_url>"
                          "<Extra_download_url>https://h/e.exe</Extra_download_url>"
                          "<Md5_extra>x</Md5_extra><Cnet_download_url>c</Cnet_download_url>"
                          "<Filesize>5</Filesize><Software_id>9</Software_id>"
                          "<Downloader_type>4</Downloader_type><Site_id>93</Site_id>")),
            1);
  EXPECT_EQ(config_.reset(), 1);
  EXPECT_EQ(config_.loadState, 1);
  EXPECT_EQ(config_.loadSource, NotLoaded);
  EXPECT_EQ(config_.Filesize, 0);
  EXPECT_EQ(config_.Software_id, 0);
  for (const std::wstring* cleared :
       {&config_.Software_name, &config_.Software_version, &config_.Download_url, &config_.Md5,
        &config_.Process_name, &config_.Install_url, &config_.Banner_url,
        &config_.Licensefile_url}) {
    EXPECT_TRUE(cleared->empty());
  }
  // The list is emptied although Extra_download_url, which was in it, keeps its text.
  EXPECT_TRUE(config_.remoteUrls.empty());
  // From here on come the values a reset leaves alone. Code that resets a record must not expect
  // these to be blank afterwards.
  EXPECT_EQ(config_.Site_id, 93);
  EXPECT_EQ(config_.Downloader_type, 4);
  EXPECT_EQ(config_.Extra_download_url, L"https://h/e.exe");
  EXPECT_EQ(config_.Md5_extra, L"x");
  EXPECT_EQ(config_.Cnet_download_url, L"c");
  // The stored answer outlives the reset as well.
  EXPECT_TRUE(config_.downloadInfoXml.has_value());
}

TEST_F(RecordTest, PrintContentOfAnUnloadedRecord) {
  config_.printContent();
  // The complete dump in order: empty texts still get their line, and numbers print as 0.
  // Downloader_type has no line.
  const std::vector<std::string> expected = {
      " Configure Load From Nothing! ",
      " [File ContentLength]: 0",
      " [Downloader Id]: 159",
      " [SoftWare Id]: 0",
      " [Site Id]: 10",
      " [Language Id]: 1033",
      " [Software Name]: ",
      " [Software Version]: ",
      " [Remote Path]: ",
      " [MD5 String]: ",
      " [Process Name]: ",
      " [Install Url]: ",
      " [Banner Url]: ",
      " [Licensefile Url]: ",
      " [Extra Download Url]: ",
      " [Cnet Download Url]: ",
      " [MD5 Extra String]: ",
  };
  EXPECT_EQ(log_.lines(), expected);
}

TEST_F(RecordTest, PrintContentNamesTheSource) {
  // The name mixes Latin and Chinese characters, so it also checks that the log receives the text
  // as UTF-8.
  Parse(Element("<Software_name>Velmora 录屏</Software_name>"));
  config_.printContent();
  EXPECT_TRUE(log_.Has(" Configure Load From XML! "));
  EXPECT_TRUE(log_.Has(" [Software Name]: Velmora 录屏"));
  MapLabels none;
  // Even a load that finds no label counts as a file load and changes the source named in the
  // dump.
  config_.loadFromLayout(none);
  config_.printContent();
  EXPECT_TRUE(log_.Has(" Configure Load From File! "));
}

TEST_F(RecordTest, ParseStoresEachChildByItsRule) {
  // Numbers follow a different rule here than in the file load: "160x" still gives 160, but "abc"
  // leaves Site_id at 10, where a label with that text would set it to 0.
  ASSERT_EQ(Parse(Element("<Downloader_id>160x</Downloader_id><Software_id> 12</Software_id>"
                          "<Site_id>abc</Site_id><Filesize>x99</Filesize>"
                          "<Software_name>Größe 录屏</Software_name>"
                          "<Download_url>https://h/a.exe\r\n</Download_url>"
                          "<Process_name>\nVelmora.exe\n</Process_name>"
                          "<Extra_download_url>https://h/\r\ne.exe</Extra_download_url>"
                          "<Install_url>https://h/i\n</Install_url>"
                          "<Md5>first</Md5><Md5>second</Md5><Banner_url/>")),
            1);
  EXPECT_EQ(config_.loadState, 2);
  EXPECT_EQ(config_.loadSource, UpdateService);
  EXPECT_EQ(config_.Downloader_id, 160) << "%d takes the leading number";
  EXPECT_EQ(config_.Software_id, 12);
  EXPECT_EQ(config_.Site_id, 10) << "a text without a number leaves the field";
  EXPECT_EQ(config_.Filesize, 0) << "a Filesize starting with a letter leaves the field";
  EXPECT_EQ(config_.Software_name, L"Größe 录屏");
  EXPECT_EQ(config_.Download_url, L"https://h/a.exe");
  EXPECT_EQ(config_.Process_name, L"Velmora.exe");
  // Line breaks are removed from the middle of the text too, not only from its ends.
  EXPECT_EQ(config_.Extra_download_url, L"https://h/e.exe");
  EXPECT_EQ(config_.Install_url, L"https://h/i\n") << "line breaks stay in the other texts";
  EXPECT_EQ(config_.Md5, L"second") << "the later of two children wins";
  EXPECT_EQ(config_.Banner_url, L"");
  // Neither address contains "cdn" or "dl", so both enter the list, unlike the shipped
  // Download_url.
  EXPECT_EQ(config_.remoteUrls,
            (std::vector<std::wstring>{L"https://h/a.exe", L"https://h/e.exe"}));
}

TEST_F(RecordTest, AnElementWithOnlyMd5ChangesOnlyMd5) {
  std::unique_ptr<ConfigureFileLabels> labels = ShippedLabels();
  ASSERT_NE(labels, nullptr);
  config_.loadFromLayout(*labels);
  // Copies taken before the parse, to compare with afterwards.
  std::wstring name = config_.Software_name, url = config_.Download_url;
  std::vector<std::wstring> urls = config_.remoteUrls;
  // An answer is laid over the loaded values without a reset, so children it lacks keep what the
  // file gave, and the type stays 1. Only the digest, the source and the URL list change.
  ASSERT_EQ(Parse(Element("<Md5>0123456789abcdef0123456789abcdef</Md5>")), 1);
  EXPECT_EQ(config_.Md5, L"0123456789abcdef0123456789abcdef");
  EXPECT_EQ(config_.Software_name, name);
  EXPECT_EQ(config_.Download_url, url);
  EXPECT_EQ(config_.Downloader_type, 1);
  EXPECT_EQ(config_.loadSource, UpdateService);
  // The list is appended to, not rebuilt: the file's URL is there twice now.
  urls.push_back(config_.Extra_download_url);
  EXPECT_EQ(config_.remoteUrls, urls);
}

TEST_F(RecordTest, FailedParseKeepsEarlierValues) {
  ASSERT_EQ(Parse(Element("<Software_name>Good</Software_name><Filesize>77</Filesize>")), 1);
  using namespace std::string_literals;
  // The s suffix builds strings of full length, so the NUL in the third one stays inside the text
  // and does not end it.
  const std::string bad[] = {
      "<Downloader><Software_name>Bad</Software_name>"s,                 // cut short
      "<Downloader><Software_name>Bad</Md5></Downloader>"s,              // mismatched tags
      "<Downloader><Software_name>Bad</Software_name>\0</Downloader>"s,  // NUL inside
      ""s,
  };
  for (const std::string& element : bad) {
    EXPECT_EQ(Parse(element), 0) << element;
    // The state drops back to 1 while the source still names the service, so the source alone does
    // not tell whether the last parse worked.
    EXPECT_EQ(config_.loadState, 1);
    EXPECT_EQ(config_.loadSource, UpdateService) << "a failed parse leaves the source";
    // The bad elements carry "Bad" ahead of the defect. That "Good" survives shows that nothing is
    // stored until the whole element has proved readable.
    EXPECT_EQ(config_.Software_name, L"Good");
    EXPECT_EQ(config_.Filesize, 77);
  }
}

TEST_F(RecordTest, ParseWithoutStoredElementFails) {
  // With nothing stored the parse returns 0, the same result as for a malformed element.
  EXPECT_EQ(config_.parseDownloadInfoXml(), 0);
  EXPECT_EQ(config_.loadState, 1);
}

TEST_F(RecordTest, HugeTextsAreStoredButANameTooLongForItsFilesIsNot) {
  std::string longName(300, 'N');
  std::string longUrl = "https://h/" + std::string(1 << 20, 'u') + ".exe";
  ASSERT_EQ(Parse(Element("<Software_name>" + longName + "</Software_name><Download_url>" +
                          longUrl + "</Download_url>")),
            1);
  EXPECT_EQ(config_.Software_name, L"") << "no file value to fall back on";
  EXPECT_EQ(config_.Download_url.size(), longUrl.size());
}

// The record with the shipped configuration file behind it: an answer's value that
// cannot name a file gives way to the file's value.
class AnswerNamesTest : public ::testing::Test {
 protected:
  AnswerNamesTest() {
    services_.fileLabels = labels_.get();
    config_ = std::make_unique<CConfigure>(159, 1033, 10, services_);
  }
  int Parse(const std::string& children) {
    config_->storeDownloadInfoXml(Element(children));
    return config_->parseDownloadInfoXml();
  }
  std::wstring FileValue(const std::wstring& key) {
    std::wstring text;
    EXPECT_TRUE(labels_->labelText(key, &text)) << platform::ToUtf8(key);
    return text;
  }

  LogCapture log_;
  std::unique_ptr<ConfigureFileLabels> labels_ =
      ConfigureFileLabels::FromXml(testing_support::FixtureConfigureXml());
  ConfigureServices services_;
  std::unique_ptr<CConfigure> config_;
};

struct RefusedName {
  const char* key;
  std::string answer;  // the child's text in the answer
  std::string logged;  // how the log line shows it
};

// Each would put a file outside its folder, or make a name no file system takes.
const RefusedName kRefusedNames[] = {
    {"Process_name", "../../evil.sh", "../../evil.sh"},
    {"Process_name", "a/b", "a/b"},
    {"Process_name", "..", ".."},
    {"Process_name", ".", "."},
    {"Process_name", "x\\y", "x\\y"},
    {"Process_name", "run\tme", "run\\x09me"},
    {"Process_name", std::string(300, 'p'), std::string(300, 'p')},
    {"Process_name", "", ""},
    {"Software_version", "../../../home/user/notes", "../../../home/user/notes"},
    {"Software_version", "1/2", "1/2"},
    {"Software_version", "..", ".."},
    {"Software_version", "x\\y", "x\\y"},
    {"Software_version", "1.0\x7f", "1.0\\x7F"},
    {"Software_version", std::string(300, '1'), std::string(300, '1')},
    {"Software_name", "../../etc/cron.d/x", "../../etc/cron.d/x"},
    {"Software_name", "a/b", "a/b"},
    {"Software_name", ".", "."},
    {"Software_name", "x\\y", "x\\y"},
    {"Software_name", "Velmora\x1b[31m", "Velmora\\x1B[31m"},
    {"Software_name", std::string(300, 'n'), std::string(300, 'n')},
    {"Extra_download_url", "https://h/downloads/..", "https://h/downloads/.."},
    {"Extra_download_url", "https://h/downloads/.", "https://h/downloads/."},
    {"Extra_download_url", "https://h/downloads/", "https://h/downloads/"},
    {"Extra_download_url", "https://h/x\\..\\y.exe", "https://h/x\\..\\y.exe"},
    {"Extra_download_url", "https://h/.exe", "https://h/.exe"},
    {"Extra_download_url", "https://h/a\tb.exe", "https://h/a\\x09b.exe"},
    {"Extra_download_url", "https://h/" + std::string(300, 'e') + ".exe",
     "https://h/" + std::string(290, 'e') + "..."},
};

TEST_F(AnswerNamesTest, AValueThatCannotNameAFileGivesWayToTheFilesValue) {
  for (const RefusedName& c : kRefusedNames) {
    SCOPED_TRACE(std::string(c.key) + " = " + c.answer);
    const std::string key = c.key;
    ASSERT_EQ(Parse("<" + key + ">" + c.answer + "</" + key + ">"), 1);
    const std::wstring wideKey = platform::FromUtf8(key);
    std::wstring stored;
    for (const TextKey& text : kTextKeys) {
      if (wideKey == text.name) stored = (*config_).*text.field;
    }
    EXPECT_EQ(stored, FileValue(wideKey));
    EXPECT_TRUE(log_.Has(" Answer's " + key + " refused, it cannot name a file: \"" + c.logged +
                         "\"; the configuration file's value is used"))
        << testing::PrintToString(log_.lines());
  }
}

TEST_F(AnswerNamesTest, PlainNamesAreStoredAsTheyCame) {
  ASSERT_EQ(Parse("<Process_name>Velmora Recorder 2.exe</Process_name>"
                  "<Software_version>2.1.0-beta+7</Software_version>"
                  "<Software_name>Velmora 录屏 ...</Software_name>"
                  "<Extra_download_url>https://h/a/../b/setup.v2.exe?x=1</Extra_download_url>"),
            1);
  EXPECT_EQ(config_->Process_name, L"Velmora Recorder 2.exe");
  EXPECT_EQ(config_->Software_version, L"2.1.0-beta+7");
  EXPECT_EQ(config_->Software_name, L"Velmora 录屏 ...");
  EXPECT_EQ(config_->Extra_download_url, L"https://h/a/../b/setup.v2.exe?x=1")
      << "only the link's last segment names a file";
  EXPECT_TRUE(log_.Starting(" Answer's ").empty());
}

// The limits count UTF-8 bytes of the names built from the values: the setup log adds
// 25 bytes to the product name, the installer's resume file 9 bytes and the link's
// name ("screenrecorder_velmora", 22) to the version.
TEST_F(AnswerNamesTest, TheNamesBuiltFromAValueMustFit) {
  const std::string e = "\xc3\xa9";  // two bytes
  struct {
    const char* key;
    std::string value;
    bool stored;
  } cases[] = {
      {"Software_name", std::string(230, 'n'), true},
      {"Software_name", std::string(231, 'n'), false},
      {"Software_name", std::string(228, 'n') + e, true},
      {"Software_name", std::string(229, 'n') + e, false},
      {"Software_version", std::string(224, '1'), true},
      {"Software_version", std::string(225, '1'), false},
      {"Process_name", std::string(255, 'p'), true},
      {"Process_name", std::string(254, 'p') + e, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " of " + std::to_string(c.value.size()) + " bytes");
    const std::string key = c.key;
    ASSERT_EQ(Parse("<" + key + ">" + c.value + "</" + key + ">"), 1);
    std::wstring stored = key == "Software_name"      ? config_->Software_name
                          : key == "Software_version" ? config_->Software_version
                                                      : config_->Process_name;
    EXPECT_EQ(stored, c.stored ? platform::FromUtf8(c.value) : FileValue(platform::FromUtf8(key)));
  }
}

// No file labels at all, or labels whose values cannot name a file either.
TEST_F(RecordTest, WithoutAUsableFileValueTheFieldIsLeftEmpty) {
  MapLabels labels;
  labels.labels = {{L"Process_name", L"../x.exe"}, {L"Software_version", L""}};
  ConfigureServices withLabels;
  withLabels.fileLabels = &labels;
  CConfigure unusableLabels(159, 1033, 10, withLabels);
  for (CConfigure* config : {&config_, &unusableLabels}) {
    config->storeDownloadInfoXml(
        Element("<Process_name>../../evil.sh</Process_name>"
                "<Software_version>../v</Software_version>"
                "<Software_name>a/b</Software_name>"));
    ASSERT_EQ(config->parseDownloadInfoXml(), 1);
    EXPECT_EQ(config->Process_name, L"");
    EXPECT_EQ(config->Software_version, L"");
    EXPECT_EQ(config->Software_name, L"");
  }
  EXPECT_EQ(log_.Starting(" Answer's Process_name refused").size(), 2u);
  EXPECT_TRUE(
      log_.Has(" Answer's Process_name refused, it cannot name a file: \"../../evil.sh\"; "
               "left empty, the configuration file has no usable value"));
}

TEST(DownloadUrlFromXml, TakesTheFirstDownloadUrlOfTheElement) {
  // Text around the element is ignored, and the first of two URLs wins, whereas the record's own
  // parse takes the later of two Md5 children. An element that is cut short or has mismatched tags
  // gives an empty URL, even when the address itself is complete.
  const std::pair<std::string, std::wstring> cases[] = {
      {"<?xml?><R>x<Downloader><Download_url>https://h/c.exe</Download_url>"
       "<Download_url>https://h/2.exe</Download_url></Downloader>y</R>",
       L"https://h/c.exe"},
      {"<Downloader><Md5>m</Md5></Downloader>", L""},
      {"<Downloader><Download_url>https://h/c.exe</Download_url>", L""},
      {"<Downloader><Download_url>https://h/c.exe</Md5></Downloader>", L""},
      {"no element at all", L""},
      {"", L""},
  };
  for (const auto& [body, url] : cases)
    EXPECT_EQ(CConfigure::getDownloadUrlFromXml(body), url) << body;
}

}  // namespace
}  // namespace config_test
