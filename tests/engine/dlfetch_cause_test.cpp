// The one line dlfetch prints on a failed download: each row a fault a vendor
// testing a source meets, driven through the real engine, and the cause the line
// must name.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/download_impl.h"
#include "engine_test_support.h"
#include "failure_cause.h"
#include "faulty_file_system.h"
#include "mute_host.h"
#include "platform/code_page.h"
#include "support/signing_fixture.h"
#include "support/test_env.h"

namespace enginetest {
namespace {

using testserver::Behaviour;
using testserver::TestCa;
using testserver::TestServer;

// Provokes failed downloads and checks the sentence FailureCause makes of each. A row of kCauses
// sets up one fault on the fixture's servers, certificates or files and returns an Attempt; the
// single test body runs it through the real CDownLoadImpl, requires a result other than 1 and
// looks for the row's expected parts in the line, in order. The expired certificate is built here
// with OpenSSL, and its objects and files are held by unique_ptr with this deleter, so early
// returns release them.
struct OpenSslFree {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
  void operator()(X509* p) const { X509_free(p); }
  void operator()(FILE* p) const { fclose(p); }
};

// A certificate for `key`, valid from `notBefore` to `notAfter` seconds from now,
// signed by `issuerKey` (self-signed, an authority, when `issuer` is null).
std::unique_ptr<X509, OpenSslFree> Certificate(EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey,
                                               long notBefore, long notAfter) {
  std::unique_ptr<X509, OpenSslFree> cert(X509_new());
  // The field counts from zero, so 2 means version 3, the version that allows the extensions added
  // below.
  X509_set_version(cert.get(), 2);
  // An issuer's serial numbers must differ, and the authority's own certificate already uses 1.
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), issuer ? 2 : 1);
  X509_NAME_add_entry_by_txt(X509_get_subject_name(cert.get()), "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(issuer ? "server" : "Old CA"),
                             -1, -1, 0);
  // A self-signed certificate is its own signer, so its subject has to be set before it is copied
  // as the issuer name.
  X509* signer = issuer ? issuer : cert.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), notBefore);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), notAfter);
  X509_set_pubkey(cert.get(), key);
  X509V3_CTX ctx;
  X509V3_set_ctx(&ctx, signer, cert.get(), nullptr, nullptr, 0);
  // The address entry matches the host the test connects to, which leaves the dates as the one
  // thing wrong with the server's certificate.
  const char* extensions[][2] = {{"basicConstraints", issuer ? "CA:FALSE" : "critical,CA:TRUE"},
                                 {"subjectAltName", "IP:127.0.0.1"}};
  for (const auto& [name, value] : extensions) {
    if (!issuer && std::string(name) == "subjectAltName") continue;
    X509_EXTENSION* ext = X509V3_EXT_nconf(nullptr, &ctx, name, value);
    // X509_add_ext stores a copy, so `ext` is freed below whether or not adding it worked; freeing
    // null is allowed.
    if (!ext || X509_add_ext(cert.get(), ext, -1) != 1) cert.reset();
    X509_EXTENSION_free(ext);
    if (!cert) return cert;
  }
  // Signing comes last because the signature covers the fields and extensions set above.
  if (X509_sign(cert.get(), issuerKey, EVP_sha256()) == 0) cert.reset();
  return cert;
}

// A server certificate for 127.0.0.1 whose validity ended yesterday, from an
// authority that is valid now; false when OpenSSL could not make them.
bool MakeExpiredServerCertificate(const std::string& folder, TestCa* out) {
  constexpr long kDay = 24 * 3600;
  std::unique_ptr<EVP_PKEY, OpenSslFree> caKey(EVP_EC_gen("P-256"));
  std::unique_ptr<EVP_PKEY, OpenSslFree> key(EVP_EC_gen("P-256"));
  if (!caKey || !key) return false;
  // The authority is valid from three days ago until tomorrow, and the server's certificate from
  // two days ago until yesterday. The first span encloses the second, so the chain itself gives no
  // reason for a refusal.
  auto ca = Certificate(caKey.get(), nullptr, caKey.get(), -3 * kDay, kDay);
  if (!ca) return false;
  auto server = Certificate(key.get(), ca.get(), caKey.get(), -2 * kDay, -kDay);
  if (!server) return false;
  TestCa made{folder + "/old-ca.pem", folder + "/expired.pem", folder + "/expired.key"};
  // These handles close when the function returns, which puts the buffered PEM text on disk before
  // the caller starts a server with it.
  std::unique_ptr<FILE, OpenSslFree> caFile(fopen(made.caFile.c_str(), "w"));
  std::unique_ptr<FILE, OpenSslFree> certFile(fopen(made.certFile.c_str(), "w"));
  std::unique_ptr<FILE, OpenSslFree> keyFile(fopen(made.keyFile.c_str(), "w"));
  if (!caFile || !certFile || !keyFile || PEM_write_X509(caFile.get(), ca.get()) != 1 ||
      PEM_write_X509(certFile.get(), server.get()) != 1 ||
      PEM_write_PrivateKey(keyFile.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1) {
    return false;
  }
  *out = made;
  return true;
}

// What one row hands the download: where from, where to, and the client's settings.
struct Attempt {
  std::string url;
  std::string path;
  // Rows change just what their fault needs, such as the CA file or the time limits, and keep
  // these test settings otherwise.
  CurlSettings curl = TestCurlSettings();
};

// Needed ahead of its definition: CauseCase names the fixture in `arrange`, while the fixture's
// base class needs CauseCase complete.
class DlfetchCauseTest;

struct CauseCase {
  const char* name;
  std::function<Attempt(DlfetchCauseTest&)> arrange;
  // Parts of the line, in order; "<path>" stands for the attempt's target.
  std::vector<std::string> expected;
};

// GoogleTest calls this to show the parameter; without it a failure would print the raw bytes of
// the struct.
void PrintTo(const CauseCase& c, std::ostream* out) { *out << c.name; }

// Members are public because the rows' lambdas use them from outside the class. files_ stays a
// plain pointer so that a row can set its capacity after ownership has passed to env_, and it is
// declared first because env_ is built from it.
class DlfetchCauseTest : public ::testing::TestWithParam<CauseCase> {
 public:
  DlfetchCauseTest()
      : files_(new FaultyFileSystem),
        env_(EnvWithFiles(std::unique_ptr<platform::FileSystem>(files_))),
        https_(true),
        http_(false) {}

  std::string Path(const std::string& name) const { return dir_.path() + "/" + name; }
  // A server of its own, HTTPS with `certificates`, holding /f.bin.
  std::string ServeWith(const TestCa& certificates) {
    own_ = std::make_unique<TestServer>(&certificates);
    EXPECT_TRUE(own_->Start());
    own_->AddFile("/f.bin", "The quick brown fox");
    return own_->Url("/f.bin");
  }

  testing_support::TempDir dir_;
  FaultyFileSystem* files_;  // owned by env_
  std::unique_ptr<platform::Env> env_;
  LoopbackServer https_;
  LoopbackServer http_;
  testserver::MuteHost mute_;
  // Declared before own_, which receives its address, so it is destroyed after that server.
  TestCa certificates_;
  std::unique_ptr<TestServer> own_;
};

TEST_P(DlfetchCauseTest, TheLineNamesTheCause) {
  const CauseCase& c = GetParam();
  Attempt attempt = c.arrange(*this);
  // A fatal failure while arranging ends the test here, before a fault that was never set up gets
  // judged.
  ASSERT_FALSE(HasFatalFailure());
  RecordingTracker tracker;
  FakeNetworkProbe probe;
  EngineContext context{*env_, tracker, attempt.curl};
  CDownLoadImpl facade(context, probe);
  int result =
      facade.SuperDownloadFile(platform::FromUtf8(attempt.url), platform::FromUtf8(attempt.path));
  ASSERT_NE(1, result);
  // The cause is drawn from the facade as well as from the result, so the facade that made the
  // attempt must still exist.
  std::string line = FailureCause(result, facade, attempt.url, attempt.path);
  EXPECT_EQ(std::string::npos, line.find('\n')) << line;
  size_t at = 0;
  for (std::string part : c.expected) {
    if (part == "<path>") part = attempt.path;
    // The search for the next part starts where this one was found, which enforces the order while
    // leaving any text in between free.
    at = line.find(part, at);
    ASSERT_NE(std::string::npos, at) << "\"" << part << "\" missing in: " << line;
  }
}

// The three certificate rows share libcurl's code 60, a failed peer verification, so the wording
// beside it is what tells them apart.
const CauseCase kCauses[] = {
    {"UntrustedAuthority",
     [](DlfetchCauseTest& t) {
       t.https_->AddFile("/f.bin", "The quick brown fox");
       Attempt a{t.https_->Url("/f.bin"), t.Path("f.bin")};
       // Authorities that did not issue the server's certificate.
       testing_support::SigningFixture others(t.dir_.path());
       EXPECT_TRUE(others.ok());
       a.curl.caFile = others.caFile();
       return a;
     },
     {"dlfetch: the server's certificate is refused: ", "unable to get local issuer certificate",
      "(libcurl 60)"}},
    {"WrongHostName",
     [](DlfetchCauseTest& t) {
       // The issuing authority is trusted below, so the chain passes and the check fails on the
       // name: the certificate is made out to elsewhere.invalid while the client connects to
       // 127.0.0.1.
       EXPECT_TRUE(TestCa::Make(t.dir_.path(), &t.certificates_, "DNS:elsewhere.invalid"));
       Attempt a{t.ServeWith(t.certificates_), t.Path("f.bin")};
       a.curl.caFile = t.certificates_.caFile;
       return a;
     },
     {"dlfetch: the server's certificate is refused: ", "host name '127.0.0.1'", "(libcurl 60)"}},
    {"ExpiredCertificate",
     [](DlfetchCauseTest& t) {
       EXPECT_TRUE(MakeExpiredServerCertificate(t.dir_.path(), &t.certificates_));
       Attempt a{t.ServeWith(t.certificates_), t.Path("f.bin")};
       a.curl.caFile = t.certificates_.caFile;
       return a;
     },
     {"dlfetch: the server's certificate is refused: ", "certificate has expired", "(libcurl 60)"}},
    {"RedirectFromHttpsToHttp",
     [](DlfetchCauseTest& t) {
       t.http_->AddFile("/f.bin", "The quick brown fox");
       // The target really holds the file, so a client that followed the redirect would succeed
       // and fail this test. libcurl's code 1 means a protocol that is not supported or not
       // allowed.
       t.https_->AddRedirect("/f.bin", t.http_->Url("/f.bin"));
       return Attempt{t.https_->Url("/f.bin"), t.Path("f.bin")};
     },
     {"dlfetch: the server redirects from https to another scheme, which is refused: ", "\"http\"",
      "(libcurl 1)"}},
    {"NotFound",
     [](DlfetchCauseTest& t) {
       Behaviour missing;
       missing.errorStatus = 404;
       t.http_->AddFile("/f.bin", "The quick brown fox", missing);
       return Attempt{t.http_->Url("/f.bin"), t.Path("f.bin")};
     },
     {"dlfetch: the server answered HTTP 404"}},
    {"NoSizeInTheAnswer",
     [](DlfetchCauseTest& t) {
       Behaviour sizeless;
       // The content itself is available; what the engine lacks is the size announced ahead of it.
       sizeless.noContentLength = true;
       t.http_->AddFile("/f.bin", "The quick brown fox", sizeless);
       return Attempt{t.http_->Url("/f.bin"), t.Path("f.bin")};
     },
     {"dlfetch: no usable file size came from the server; the --log file gives the reason"}},
    {"MuteHost",
     [](DlfetchCauseTest& t) {
       EXPECT_TRUE(t.mute_.Start());
       Attempt a{"http://" + t.mute_.HostPort() + "/f.bin", t.Path("f.bin")};
       // Short limits keep the row quick, as this host never answers; libcurl's code 28 is a
       // time-out.
       a.curl.requestConnectTimeoutMs = 500;
       a.curl.requestSilenceSeconds = 1;
       return a;
     },
     {"dlfetch: the server did not answer in time: ", "(libcurl 28)"}},
    {"FullDisk",
     [](DlfetchCauseTest& t) {
       // The file needs 3 MiB and the disk is given 1 MiB, so the failure is on the writing side
       // while the server works normally.
       t.http_->AddFile("/f.bin", TestServer::RandomBytes(3 * MiB, 1));
       t.files_->capacity = MiB;
       return Attempt{t.http_->Url("/f.bin"), t.Path("f.bin")};
     },
     {"dlfetch: no room for ", "<path>", " on its disk"}},
    {"FolderThatCannotBeWritten",
     [](DlfetchCauseTest& t) {
       t.http_->AddFile("/f.bin", "The quick brown fox");
       // The folder "missing" is not created, so the target cannot be opened although the download
       // itself is available.
       return Attempt{t.http_->Url("/f.bin"), t.Path("missing/f.bin")};
     },
     {"dlfetch: ", "<path>", " cannot be created or written"}},
};

INSTANTIATE_TEST_SUITE_P(Causes, DlfetchCauseTest, ::testing::ValuesIn(kCauses),
                         [](const ::testing::TestParamInfo<CauseCase>& info) {
                           // The row's name becomes part of the test's name, so it has to be
                           // unique and made of letters, digits or underscores.
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace enginetest
