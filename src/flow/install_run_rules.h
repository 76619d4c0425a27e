// The rules of the installer's verification and run that need no window: the
// language code handed to the product installer, the product page's label, the
// integrity exception report's body, the installation time text and the product
// language record. Pure functions except WriteProductLanguageRecord (registry);
// all thread-safe.
#pragma once

#include <cstdint>
#include <string>

#include "platform/registry_store.h"

namespace flow {

// The "/LANG=" code of `languageIndex` ("en" outside the table); the Japanese index
// gives "jp" for the downloader ids 117 to 120 and 122 to 125.
std::wstring InstallerLanguageCode(int languageIndex, int downloaderId);

// "product_url_" + the product-page name of `languageIndex`; empty outside the table.
std::wstring ProductPageLabel(int languageIndex);

// The form body of the integrity exception report for a failed check (at least one of
// the two must have failed): "pid=<id>&type=2&exception_code=<code><loadSource>".
std::string ExceptionReportBody(int downloaderId, bool md5Passed, bool signaturePassed,
                                int loadSource);

// Minutes in `elapsedMs`, truncated to two decimals and printed with "%.1f".
std::string InstallMinutesText(uint32_t elapsedMs);

// Records the installed product's language: for the downloader ids 113 to 115 the
// "Lang" locale of that product's key of the current user; for 104 nothing; for the
// others "Inno Setup: Language" under the product's uninstall key of the machine (the
// 32-bit view when it exists), when the uninstall folder key exists. Failures are
// ignored.
void WriteProductLanguageRecord(platform::RegistryStore& registry, int downloaderId,
                                int languageIndex, const std::wstring& softwareName);

}  // namespace flow
