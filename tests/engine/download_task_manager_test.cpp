// The task plan: size requests, task cutting, and the resume file.
#include "engine/download_task_manager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <sstream>

#include "engine_test_support.h"
#include "platform/code_page.h"
#include "support/test_env.h"

namespace enginetest {
namespace {

using testserver::Behaviour;
using testserver::TestServer;

constexpr int64_t MiB = 1048576;

// One Task element of a resume file. Positions are offsets in the whole file, not counts within
// the task: {MiB, 2 * MiB - 1, 2 * MiB - 1} is a finished second task.
struct TaskSpec {
  int64_t start, end, downloaded;
  int32_t status, id;
  // Left empty, ResumeFile writes the URL of the plan instead.
  std::string remote = "";
};

// Reads in binary mode, so the layout checks compare the bytes exactly as they were written.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces whatever the file held, and closes it before the next statement loads it.
void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Runs each test over plain http (false) and https (true). context_ is not const, so a test can
// change the curl settings before it makes a plan.
class PlanTest : public ::testing::TestWithParam<bool> {
 protected:
  PlanTest() : server_(GetParam()), context_{env_.env(), tracker_, TestCurlSettings()} {}

  std::string Path(const std::string& name) const { return env_.root().path() + "/" + name; }

  // Each call makes a new manager on the same two local paths. A second call therefore acts like a
  // restarted program that finds the resume file of the first.
  std::unique_ptr<CDownloadTaskManager> Plan(const std::string& url) {
    return std::make_unique<CDownloadTaskManager>(context_, url, Path("f.bin"), Path("f.bin.xml"));
  }

  // A resume file for a file of `size` bytes with the given tasks.
  std::string ResumeFile(int64_t size, int32_t count, const std::vector<TaskSpec>& tasks,
                         const std::string& url) {
    // The count is passed separately from the tasks so that a test can make the two disagree. The
    // time of 1234 and the 7 requests are not zero, so a test can see whether they were taken over
    // or reset.
    std::string xml = "<TaskInfo>\n<TasksCount>" + std::to_string(count) +
                      "</TasksCount>\n<ContentLength>" + std::to_string(size) +
                      "</ContentLength>\n<DownloadTime>1234</DownloadTime>\n";
    for (const TaskSpec& t : tasks) {
      xml += "<Task><StartPos>" + std::to_string(t.start) + "</StartPos><EndPos>" +
             std::to_string(t.end) + "</EndPos><DownloadedPos>" + std::to_string(t.downloaded) +
             "</DownloadedPos><RemotePath>" + (t.remote.empty() ? url : t.remote) +
             "</RemotePath><LocalPath>" + Path("f.bin") + "</LocalPath><TaskStatus>" +
             std::to_string(t.status) + "</TaskStatus><TaskId>" + std::to_string(t.id) +
             "</TaskId><RequestTimes>7</RequestTimes></Task>\n";
    }
    return xml + "</TaskInfo>\n";
  }

  // context_ refers to the environment and tracker, so it stays below them.
  testing_support::TestEnv env_;
  RecordingTracker tracker_;
  LoopbackServer server_;
  EngineContext context_;
};

// The number of tasks is the count of whole MiB, but at least one: 2 MiB - 1 bytes stay one task,
// and 5 MiB + 7 give five, the last of which starts at 4 MiB and holds 1 MiB + 7.
TEST_P(PlanTest, CutsTheFileInto1MiBTasksTheLastTakingTheRest) {
  struct Case {
    int64_t size;
    size_t count;
    int64_t lastStart;
  } cases[] = {
      {100, 1, 0}, {MiB, 1, 0}, {2 * MiB - 1, 1, 0}, {2 * MiB, 2, MiB}, {5 * MiB + 7, 5, 4 * MiB}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    server_->AddFile("/f.bin", std::string(c.size, 'a'));
    auto plan = Plan(server_->Url("/f.bin"));
    ASSERT_EQ(errSuccess, plan->generateDownloadTask(""));
    auto tasks = plan->downloadTasks();
    ASSERT_EQ(c.count, tasks.size());
    EXPECT_EQ(static_cast<int32_t>(c.count), plan->tasksCount());
    // Written as k + 1 < size() to leave out the last task, whose end follows another rule.
    for (size_t k = 0; k + 1 < tasks.size(); ++k) {
      EXPECT_EQ(static_cast<int64_t>(k) * MiB, tasks[k]->StartPos);
      EXPECT_EQ(static_cast<int64_t>(k + 1) * MiB - 1, tasks[k]->EndPos);
    }
    EXPECT_EQ(c.lastStart, tasks.back()->StartPos);
    // The last task ends at the size itself, one past the last byte, while the others end on their
    // own last byte. Code that works out lengths has to allow for this.
    EXPECT_EQ(c.size, tasks.back()->EndPos);
    for (auto* t : tasks) {
      // DownloadedPos is an offset in the file, so a task without any bytes stands at its start
      // and not at zero.
      EXPECT_EQ(t->StartPos, t->DownloadedPos);
      EXPECT_EQ(c.size, t->total);
      EXPECT_EQ(server_->Url("/f.bin"), t->RemotePath);
    }
    // The sum takes DownloadedPos - StartPos + 1 for each task, so a plan without a single byte
    // already reports one for each task, 5 for the largest case.
    EXPECT_EQ(static_cast<int64_t>(c.count), plan->getDownloadedSize());
    EXPECT_FALSE(plan->isAllFinished());
  }
  EXPECT_TRUE(tracker_.Events().empty());  // no action: no size report
}

TEST_P(PlanTest, SizeReportListsTheCodeOfEveryAttempt) {
  Behaviour b;
  b.stallFirstRequests = 3;
  server_->AddFile("/f.bin", std::string(3000, 'a'), b);
  context_.curl.requestSilenceSeconds = 1;
  LogCapture log;
  auto plan = Plan(server_->Url("/f.bin"));
  ASSERT_EQ(errSuccess, plan->generateDownloadTask("Download"));
  EXPECT_EQ(3000, plan->contentLength());
  std::vector<Event> expected = {
      {"GetSize", "Download", "error:28/error:28/error:28/Success/Null", false}};
  EXPECT_EQ(expected, tracker_.Find("GetSize", "Download"));
  EXPECT_TRUE(log.Contains(" GetSize: Download, error:28/error:28/error:28/Success/Null"));
  EXPECT_TRUE(log.Contains(" Get Contentlength = 3000"));
}

TEST_P(PlanTest, ErrorAnswersGiveNoSize) {
  Behaviour b;
  b.errorStatus = 404;  // its page has a Content-Length, which is not the file's size
  server_->AddFile("/gone.bin", "", b);
  b = Behaviour();
  b.noContentLength = true;
  server_->AddFile("/nolength.bin", "abc", b);
  for (const char* path : {"/gone.bin", "/nolength.bin"}) {
    LogCapture log;
    auto plan = Plan(server_->Url(path));
    CURLcode code;
    EXPECT_EQ(0, plan->getContentLength(&code)) << path;
    EXPECT_EQ(errGetSizeFailed, plan->generateDownloadTask("Download"));
    EXPECT_TRUE(log.Contains(" [Error]: Get ContentLength Fail, tried 5 times"));
    // One request from the direct getContentLength call, which does not retry, and five from
    // generateDownloadTask.
    EXPECT_EQ(6, server_->CountRequests("HEAD", path));
  }
  auto reports = tracker_.Find("GetSize", "Download");
  // One report for each path: the direct getContentLength calls leave none.
  ASSERT_EQ(2u, reports.size());
  // The code is 0 because the transfer itself went well; the attempt still counts as an error
  // since the answer gave no usable size.
  EXPECT_EQ("error:0/error:0/error:0/error:0/error:0", reports[0].label);
}

// The chain is /start, /edge, /final.bin. The cache headers are on the middle answer only, so they
// have to be picked up while the redirects are followed.
TEST_P(PlanTest, RedirectsAreResolvedAndTheCdnStatusReported) {
  server_->AddFile("/final.bin", std::string(2 * MiB + 5, 'z'));
  server_->AddRedirect("/edge", server_->Url("/final.bin"),
                       {{"CF-Cache-Status", "HIT"}, {"CF-RAY", "7d1c2b3a4f5e6d7c-SJC"}});
  server_->AddRedirect("/start", server_->Url("/edge"));
  LogCapture log;
  auto plan = Plan(server_->Url("/start"));
  ASSERT_EQ(errSuccess, plan->generateDownloadTask(""));
  // The plan takes over the final address, and its tasks ask there directly instead of going
  // through the redirects for every range.
  EXPECT_EQ(server_->Url("/final.bin"), plan->url());
  EXPECT_EQ(2 * MiB + 5, plan->contentLength());
  for (auto* t : plan->downloadTasks()) EXPECT_EQ(server_->Url("/final.bin"), t->RemotePath);
  auto cdn = tracker_.Find("Download", "3.CDNStatus");
  ASSERT_FALSE(cdn.empty());
  // Of the CF-RAY value only the part after the dash is reported, followed by the cache status.
  EXPECT_EQ("SJC/ HIT", cdn[0].label);
  EXPECT_TRUE(log.Contains(" Cdn result:  HIT, SJC"));
}

TEST_P(PlanTest, EndlessRedirectsEndWithoutSize) {
  // The address redirects to itself, so only a limit on the number of redirects can end the
  // request.
  server_->AddRedirect("/loop", server_->Url("/loop"));
  LogCapture log;
  auto plan = Plan(server_->Url("/loop"));
  CURLcode code;
  EXPECT_EQ(0, plan->getContentLength(&code));
  EXPECT_TRUE(log.Contains("Too many redirects"));
}

// One manager writes the resume file and a second one loads it, which checks both the text layout
// and that the values survive.
TEST_P(PlanTest, ResumeFileRoundTrip) {
  server_->AddFile("/f.bin", std::string(3 * MiB + 9, 'a'));
  auto plan = Plan(server_->Url("/f.bin"));
  ASSERT_EQ(errSuccess, plan->generateDownloadTask(""));
  // A time that a fresh plan would not have, so finding it after loading proves that it came from
  // the file.
  plan->addDownloadTime(250);
  ASSERT_EQ(1, plan->saveTaskFile());
  std::string xml = ReadText(Path("f.bin.xml"));
  // Position 0 means the file begins with exactly this text, indentation included. 3145737 is 3
  // MiB + 9, and a change to the layout of the writer shows up here.
  EXPECT_EQ(0u, xml.find("<TaskInfo>\n    <TasksCount>3</TasksCount>\n"
                         "    <ContentLength>3145737</ContentLength>\n"
                         "    <DownloadTime>250</DownloadTime>\n    <Task>\n"
                         "        <StartPos>0</StartPos>\n        <EndPos>1048575</EndPos>\n"
                         "        <DownloadedPos>0</DownloadedPos>\n"));
  EXPECT_NE(std::string::npos, xml.find("<TaskStatus>0</TaskStatus>\n        <TaskId>1</TaskId>\n"
                                        "        <RequestTimes>0</RequestTimes>\n    </Task>"));

  auto loaded = Plan(server_->Url("/f.bin"));
  LogCapture log;
  ASSERT_EQ(errSuccess, loaded->loadDownloadTask("Download"));
  EXPECT_TRUE(log.Contains(" Load tasks from file success!"));
  EXPECT_EQ(250, loaded->downloadTime());
  EXPECT_EQ(3, loaded->tasksCount());
  EXPECT_EQ(3u, loaded->downloadTasks().size());
  EXPECT_TRUE(tracker_.Find("GetSize", "Download").empty());  // not rebuilt
}

TEST_P(PlanTest, ResumeFileDetailsAreValidated) {
  const int64_t size = 3 * MiB + 9;
  server_->AddFile("/f.bin", std::string(size, 'a'));
  const std::string url = server_->Url("/f.bin");
  // A valid plan with one task in each state: attempted and part-way, finished with its position
  // at its end, and waiting with its position at its start.
  const std::vector<TaskSpec> good = {{0, MiB - 1, 100, TaskAttempted, 1},
                                      {MiB, 2 * MiB - 1, 2 * MiB - 1, TaskFinished, 2},
                                      {2 * MiB, size, 2 * MiB, TaskWaiting, 3}};
  struct Case {
    const char* name;
    std::string xml;
    errorcode check;  // of checkTasks after loading
  };
  // Changes a copy of the valid plan, so each case has a single fault and the others cannot hide
  // it.
  auto with = [&](auto change) {
    std::vector<TaskSpec> tasks = good;
    change(tasks);
    return ResumeFile(size, 3, tasks, url);
  };
  // With size + 1 the last task no longer reaches the end either, yet errSizeChanged is expected:
  // the comparison with the server's size has to come before the check of the tasks.
  const Case cases[] = {
      {"valid", ResumeFile(size, 3, good, url), errSuccess},
      {"size changed", ResumeFile(size + 1, 3, good, url), errSizeChanged},
      {"gap", with([](auto& t) { t[1].start += 1; }), errTaskFileInvalid},
      {"overlap", with([](auto& t) { t[0].end += 5; }), errTaskFileInvalid},
      {"last end", with([&](auto& t) { t[2].end = size - 1; }), errTaskFileInvalid},
      {"task missing", with([](auto& t) { t.pop_back(); }), errTaskFileInvalid},
      {"position past task", with([](auto& t) { t[0].downloaded = 5 * MiB; }), errTaskFileInvalid},
      {"position before task", with([](auto& t) { t[2].downloaded = 7; }), errTaskFileInvalid},
      {"finished short", with([](auto& t) { t[0].status = TaskFinished; }), errTaskFileInvalid},
      {"unknown status", with([](auto& t) { t[0].status = 9; }), errTaskFileInvalid},
      {"ids shifted", with([](auto& t) { t[1].id = 5; }), errTaskFileInvalid},
      {"count absurd", ResumeFile(size, 1000000, good, url), errTaskFileInvalid},
      {"no tasks", ResumeFile(size, 0, {}, url), errTaskFileInvalid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteText(Path("f.bin.xml"), c.xml);
    auto plan = Plan(url);
    // Loading succeeds for every case, even for an absurd count; it is checkTasks that judges the
    // content.
    ASSERT_EQ(1, plan->loadTaskFile());
    EXPECT_EQ(c.check, plan->checkTasks());
  }
}

// Only sizes a size answer may give have plans: a plan of an empty file would be
// confirmed by a server that gives no size, and an end at the largest number would
// overflow the tiling check.
TEST_P(PlanTest, ResumeFilesOfImpossibleSizesAreInvalid) {
  // This file is never added to the server, so a size request for it finds none.
  const std::string url = server_->Url("/missing.bin");
  const int64_t largest = std::numeric_limits<int64_t>::max();
  const std::pair<const char*, std::string> files[] = {
      {"empty file", ResumeFile(0, 1, {{0, 0, 0, TaskWaiting, 1}}, url)},
      {"largest size", ResumeFile(largest, 1, {{0, largest, 0, TaskWaiting, 1}}, url)},
      {"end past the size", ResumeFile(MiB, 1, {{0, largest, 0, TaskWaiting, 1}}, url)},
  };
  for (const auto& [name, text] : files) {
    SCOPED_TRACE(name);
    WriteText(Path("f.bin.xml"), text);
    auto plan = Plan(url);
    ASSERT_EQ(1, plan->loadTaskFile());
    // checkTiling judges the plan by itself, so the error is known. checkTasks also compares with
    // the server and may stop at another error, so below it only has to fail.
    EXPECT_EQ(errTaskFileInvalid, plan->checkTiling());
    EXPECT_NE(errSuccess, plan->checkTasks());
  }
}

// loadDownloadTask does not fail on a bad resume file: it logs the fault, asks for the size again
// and cuts a new plan.
TEST_P(PlanTest, BadResumeFilesAreReplacedByAFreshPlan) {
  const int64_t size = 2 * MiB + 1;
  server_->AddFile("/f.bin", std::string(size, 'a'));
  const std::string url = server_->Url("/f.bin");
  std::string valid = ResumeFile(
      size, 2, {{0, MiB - 1, 5, TaskAttempted, 1}, {MiB, size, MiB, TaskWaiting, 2}}, url);
  // The last file is well formed and its tasks fit its own size; only the comparison with the
  // server shows that it belongs to another file.
  const std::pair<const char*, std::string> files[] = {
      {"truncated", valid.substr(0, valid.size() / 2)},
      {"garbled", "\x01\x02<<not xml"},
      {"empty", ""},
      {"another size",
       ResumeFile(size * 3, 2,
                  {{0, MiB - 1, 5, TaskAttempted, 1}, {MiB, size * 3, MiB, TaskWaiting, 2}}, url)},
  };
  for (const auto& [name, text] : files) {
    SCOPED_TRACE(name);
    WriteText(Path("f.bin.xml"), text);
    LogCapture log;
    auto plan = Plan(url);
    ASSERT_EQ(errSuccess, plan->loadDownloadTask("Download"));
    EXPECT_TRUE(log.Contains(" taskinfo file error"));
    EXPECT_EQ(size, plan->contentLength());
    // The files carry a time of 1234 and a first task 5 bytes in, where they can be read at all.
    // Neither may leak into the new plan.
    EXPECT_EQ(0, plan->downloadTime());
    for (auto* t : plan->downloadTasks()) EXPECT_EQ(t->StartPos, t->DownloadedPos);
  }
}

// Positions and states come from the file, but the address comes from the plan and the request
// counts start again at 0 instead of the stored 7.
TEST_P(PlanTest, LoadedTasksAskThePlansUrlAndForgetRequestTimes) {
  const int64_t size = 2 * MiB + 1;
  server_->AddFile("/f.bin", std::string(size, 'a'));
  const std::string url = server_->Url("/f.bin");
  WriteText(Path("f.bin.xml"),
            ResumeFile(size, 2,
                       {{0, MiB - 1, MiB - 1, TaskFinished, 1},
                        {MiB, size, MiB + 10, TaskAttempted, 2, "http://elsewhere/x"}},
                       url));
  auto plan = Plan(url);
  ASSERT_EQ(errSuccess, plan->loadDownloadTask("Download"));
  auto tasks = plan->downloadTasks();
  ASSERT_EQ(2u, tasks.size());
  for (auto* t : tasks) {
    // The second task was stored with another address. Using it would send the rest of the
    // download to a place that this plan did not resolve.
    EXPECT_EQ(url, t->RemotePath);
    EXPECT_EQ(0, t->RequestTimes);
    EXPECT_EQ(size, t->total);
  }
  EXPECT_EQ(MiB + 10, tasks[1]->DownloadedPos.load());
  // The finished task counts MiB bytes (0 to MiB - 1), and the second counts 10 + 1 because the
  // position itself is included.
  EXPECT_EQ(MiB + 11, plan->getDownloadedSize());
  EXPECT_EQ(0, plan->getRequestTimes());
}

TEST_P(PlanTest, AllFinishedResumeFileLeavesNothingPending) {
  const int64_t size = 2 * MiB + 1;
  server_->AddFile("/f.bin", std::string(size, 'a'));
  const std::string url = server_->Url("/f.bin");
  WriteText(Path("f.bin.xml"),
            ResumeFile(size, 2,
                       {{0, MiB - 1, MiB - 1, TaskFinished, 1}, {MiB, size, size, TaskFinished, 2}},
                       url));
  auto plan = Plan(url);
  ASSERT_EQ(errSuccess, plan->loadDownloadTask("Download"));
  EXPECT_TRUE(plan->isAllFinished());
  EXPECT_FALSE(plan->hasPendingTasks());
  EXPECT_FALSE(plan->hasUnfinishedTasks());
  // The last task ends at the size, one past its last byte, so its count is one too high: MiB +
  // (MiB + 2) = 2 * MiB + 2, which is size + 1.
  EXPECT_EQ(size + 1, plan->getDownloadedSize());
}

TEST_P(PlanTest, ImpossibleSizesAreNoSize) {
  struct Case {
    const char* name;
    const char* header;
    const char* value;
  };
  // The total after the slash of Content-Range serves as a size, as does Content-Length. Each
  // value here must be refused as a whole: "12abc" is not read as 12, and an overflowing number is
  // not clipped.
  const Case cases[] = {
      {"negative", "Content-Range", "bytes 0-0/-5"},
      {"beyond the plan bound", "Content-Range", "bytes 0-0/1000000000000000"},
      {"largest 64-bit", "Content-Range", "bytes 0-0/9223372036854775807"},
      {"largest unsigned 64-bit", "Content-Range", "bytes 0-0/18446744073709551615"},
      {"overflowing", "Content-Range", "bytes 0-0/99999999999999999999999999"},
      {"words after digits", "Content-Range", "bytes 0-0/12abc"},
      {"huge length", "Content-Length", "18446744073709551615"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Behaviour b;
    // Suppresses the true length of 3, so the header of the case is the only source for a size.
    b.noContentLength = true;
    b.headers = {{c.header, c.value}};
    server_->AddFile("/f.bin", "abc", b);
    LogCapture log;
    auto plan = Plan(server_->Url("/f.bin"));
    CURLcode code;
    EXPECT_EQ(0, plan->getContentLength(&code));
    EXPECT_TRUE(log.Contains(" [Error]: Impossible file size refused: "));
  }
}

// The size answer's validator (ETag, else Last-Modified) travels with the plan; a
// resume file whose validator the server no longer gives is discarded, one written
// without a validator still loads.
TEST_P(PlanTest, ChangedRemoteFileDiscardsThePlan) {
  struct Case {
    const char* name;
    testserver::HeaderList before, after;
    // Text that must appear in the saved file. Some entries leave out the closing tag and so match
    // only the beginning of the element.
    const char* saved;
    bool kept;
  };
  // In the last case the date changes while the tag stays, and the plan is kept: where there is a
  // tag, the date is not consulted.
  const Case cases[] = {
      {"same tag", {{"ETag", "\"v1\""}}, {{"ETag", "\"v1\""}}, "<Validator>ETag: \"v1\"", true},
      {"tag changed", {{"ETag", "\"v1\""}}, {{"ETag", "\"v2\""}}, "<Validator>ETag: ", false},
      {"date changed",
       {{"Last-Modified", "Mon, 14 Dec 2026 10:00:00 GMT"}},
       {{"Last-Modified", "Tue, 15 Dec 2026 10:00:00 GMT"}},
       "<Validator>Last-Modified: Mon, 14 Dec 2026 10:00:00 GMT</Validator>",
       false},
      {"tag before date",
       {{"ETag", "\"t\""}, {"Last-Modified", "Mon, 14 Dec 2026 10:00:00 GMT"}},
       {{"ETag", "\"t\""}, {"Last-Modified", "Tue, 15 Dec 2026 10:00:00 GMT"}},
       "<Validator>ETag: \"t\"</Validator>",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Behaviour b;
    b.headers = c.before;
    server_->AddFile("/f.bin", std::string(2 * MiB, 'v'), b);
    auto plan = Plan(server_->Url("/f.bin"));
    ASSERT_EQ(errSuccess, plan->generateDownloadTask(""));
    // A mark for the check at the end: 99 survives when the plan is kept, and a rebuilt plan
    // starts at 0.
    plan->addDownloadTime(99);
    plan->saveTaskFile();
    EXPECT_NE(std::string::npos, ReadText(Path("f.bin.xml")).find(c.saved));
    b.headers = c.after;
    // The content changes from 'v' to 'w' at the same length, so the size cannot give the change
    // away and the validator alone decides.
    server_->AddFile("/f.bin", std::string(2 * MiB, 'w'), b);
    LogCapture log;
    auto loaded = Plan(server_->Url("/f.bin"));
    // Succeeds in either case, since a discarded plan is replaced by a new one; the log and the
    // time tell which happened.
    ASSERT_EQ(errSuccess, loaded->loadDownloadTask(""));
    EXPECT_EQ(c.kept, log.Contains(" Load tasks from file success!"));
    EXPECT_EQ(!c.kept, log.Contains("The remote file changed"));
    EXPECT_EQ(c.kept ? 99 : 0, loaded->downloadTime());
  }
  // A resume file from before validators were kept loads against a server with one.
  Behaviour tagged;
  tagged.headers = {{"ETag", "\"v3\""}};
  server_->AddFile("/f.bin", std::string(2 * MiB, 'v'), tagged);
  // ResumeFile writes no Validator element, so there is nothing to compare with the server's tag.
  WriteText(
      Path("f.bin.xml"),
      ResumeFile(2 * MiB, 2, {{0, MiB - 1, 0, TaskWaiting, 1}, {MiB, 2 * MiB, MiB, TaskWaiting, 2}},
                 server_->Url("/f.bin")));
  LogCapture log;
  ASSERT_EQ(errSuccess, Plan(server_->Url("/f.bin"))->loadDownloadTask(""));
  EXPECT_TRUE(log.Contains(" Load tasks from file success!"));
}

TEST_P(PlanTest, HttpsIsNotFollowedToAnotherScheme) {
  // A second server that speaks plain http in both runs, so the redirect changes the scheme only
  // when server_ uses https.
  LoopbackServer plain(false);
  plain->AddFile("/f.bin", "abc");
  server_->AddRedirect("/down", plain->Url("/f.bin"));
  LogCapture log;
  auto plan = Plan(server_->Url("/down"));
  CURLcode code;
  if (GetParam()) {
    EXPECT_EQ(0, plan->getContentLength(&code));
    EXPECT_TRUE(
        log.Contains("Redirect from https to another scheme refused: " + plain->Url("/f.bin")));
    // The refusal comes before any request, so the plain server must not have been contacted.
    EXPECT_EQ(0, plain->CountRequests("HEAD", "/f.bin"));
  } else {
    EXPECT_EQ(3, plan->getContentLength(&code));  // plain http may go on to plain http
  }
}

// Bool() yields false and true, that is plain http and https, and SchemeName puts the scheme into
// the test names.
INSTANTIATE_TEST_SUITE_P(Schemes, PlanTest, ::testing::Bool(), SchemeName);

}  // namespace
}  // namespace enginetest
