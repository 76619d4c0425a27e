// The install worker's choice of the download source, shared with dl-doctor: the
// portal's URL joins the record's candidates, the first usable candidate is chosen,
// and on a 64-bit system a missing 64-bit package is replaced by a 32-bit one.
//
// Runs on the caller's thread after the record is loaded (see SourceSelection); the
// record, the labels and the probe must outlive the call.
#pragma once

#include <string>

#include "config/CConfigure.h"
#include "config/label_source.h"
#include "config/system_probe.h"

struct SourceChoice {
  enum class PackageCheck {
    kNot64BitSystem,   // not checked: the system runs 32-bit code
    kNot64BitPackage,  // not checked: the URL names no "_64.exe" package
    kKept,             // the 64-bit package answers
    kReplaced,         // the 64-bit package is missing; `url` is the 32-bit one
  };
  std::wstring portalUrl;  // the download portal's URL, empty when it names none
  std::wstring chosenUrl;  // the first usable candidate, empty when none qualifies
  std::wstring url;        // the URL to download: chosenUrl after the 64-bit check
  PackageCheck packageCheck = PackageCheck::kNot64BitSystem;
};

// Appends the portal's URL (when there is one) to `config.remoteUrls`, chooses from
// a copy of that list under rule 1 and checks a 64-bit package.
SourceChoice ChooseDownloadSource(CConfigure& config, const LabelSource& configFile,
                                  SystemProbe& system);
