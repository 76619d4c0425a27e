#include "failure_cause.h"

#include <strings.h>

namespace {

bool IsHttps(const std::string& url) { return strncasecmp(url.c_str(), "https://", 8) == 0; }

// What a failed request of a download from `url` was, in the words of someone
// testing a source.
std::string RequestCause(const RequestFailure& failure, const std::string& url) {
  if (failure.status >= 400) return "the server answered HTTP " + std::to_string(failure.status);
  switch (failure.code) {
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
      return "the server's certificate is refused";
    case CURLE_SSL_CACERT_BADFILE:
      return "the file of trusted authorities cannot be read (name one with --ca)";
    case CURLE_OPERATION_TIMEDOUT:
      return "the server did not answer in time";
    case CURLE_UNSUPPORTED_PROTOCOL:
      // Requests keep to the web, and one that begins over https keeps to it.
      if (failure.status < 300 || failure.status >= 400) return "the address is refused";
      return IsHttps(url) ? "the server redirects from https to another scheme, which is refused"
                          : "the server redirects off the web, which is refused";
    case CURLE_TOO_MANY_REDIRECTS:
      return "the server redirects too often";
    case CURLE_COULDNT_RESOLVE_HOST:
      return "the server's name cannot be resolved";
    case CURLE_COULDNT_CONNECT:
      return "the server cannot be reached";
    default:
      return "the request failed";
  }
}

std::string Described(const RequestFailure& failure, const std::string& url) {
  std::string line = RequestCause(failure, url);
  // A refused body's write error says nothing the status does not.
  if (failure.status >= 400) return line;
  if (!failure.text.empty()) line += ": " + failure.text;
  return line + " (libcurl " + std::to_string(static_cast<int>(failure.code)) + ")";
}

}  // namespace

std::string FailureCause(int result, const CDownLoadImpl& facade, const std::string& url,
                         const std::string& path) {
  const std::string prefix = "dlfetch: ";
  switch (facade.lastFailure()) {
    case DownloadFailure::kNoSpace:
      return prefix + "no room for " + path + " on its disk";
    case DownloadFailure::kTargetUnusable:
      return prefix + path + " cannot be created or written; the --log file gives the reason";
    case DownloadFailure::kNameTooLong:
      return prefix + path + " is a longer name than its file system takes";
    case DownloadFailure::kFileBusy:
      return prefix + path + " is a program that runs now and cannot be written";
    case DownloadFailure::kNone:
      break;
  }
  const RequestFailure request = facade.lastRequestFailure();
  const bool requestFailed = request.code != CURLE_OK || request.status >= 400;
  std::string cause;
  if (result == -2) cause = "the network is down";
  if (result == -3) cause = "no byte arrived for too long";
  if (result == -4) cause = "the CDN source needed too many requests";
  if (cause.empty()) {
    if (!requestFailed) {
      return prefix + "no usable file size came from the server; the --log file gives the reason";
    }
    return prefix + Described(request, url);
  }
  return prefix + cause +
         (requestFailed ? "; the last failed request: " + Described(request, url) : "");
}
