// SourceSelection: which URL the install worker downloads from. It reads the
// download-portal page for a further URL, picks the first candidate that is not a
// CDN URL, falls back to a 32-bit package when a 64-bit one is missing, and keeps
// the per-product request-limit counter in the registry store.
//
// Used by the install worker on its own thread after the record is loaded, so the
// record's fields are read without its lock. Each request uses a transfer tool
// made for it (the record's CurlSettings). The record and `configFile` (the labels
// of the configuration file) must outlive the object. Not thread-safe.
#pragma once

#include <string>
#include <vector>

#include "config/CConfigure.h"
#include "config/label_source.h"

// The URL after the portal marker "data-dl-url='" of a download-portal page, up to
// the next apostrophe (or the page's end); the page ends at its first NUL byte.
// Empty when the marker is missing.
std::string PortalUrlFromPage(std::string page);

class SourceSelection {
 public:
  // Name of the counter of downloads that failed with too many requests.
  static constexpr const wchar_t* kRequestTooMuchTimes = L"RequestTooMuchTimes";

  SourceSelection(CConfigure& config, const LabelSource& configFile);

  // The installer URL named on the download-portal page (`Cnet_download_url`) by its
  // "data-dl-url='" attribute, when that URL answers a header request; else empty.
  std::wstring getCnetDownloadUrl();
  // The URL to download from: under rule 1 the first entry that is not a CDN URL;
  // empty when none qualifies (or for any other rule).
  std::wstring checkRemotePath(std::vector<std::wstring> list, int rule);
  // `url`, or a 32-bit package of the configuration file when the server answers
  // 404 for the 64-bit one.
  std::wstring check64BitLink(const std::wstring& url);
  // Raises the request-limit counter by one. False when it could not be stored.
  bool increaseRequestTooMuchTimes();

  // String values under the product's uninstall key: HKLM
  // "SoftWare\Microsoft\Windows\CurrentVersion\Uninstall\" + Software_name. A read
  // fails when the key or value is missing or its text takes more than 260 bytes.
  bool readUninstallValue(const std::wstring& name, std::string* text);
  bool writeUninstallValue(const std::wstring& name, const std::string& text);

  // The counter's value (0 when it cannot be read).
  int32_t requestTooMuchTimes();

 private:
  std::wstring uninstallKey() const;

  CConfigure& config_;
  const LabelSource& configFile_;
};
