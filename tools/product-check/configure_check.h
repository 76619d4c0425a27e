// The configuration file of a staged skin (configure/configure.xml): a Product_config
// container holding one Label per key, exactly the keys the program and its window read,
// each once. Integer keys hold plain decimal digits that fit their field (Filesize may be
// empty); a URL that is set is http or https with a host; the secondary download URL is set,
// since the download folder is named after it. The start-up reads Downloader_id from the raw
// text before any XML is parsed, so that text must give the label's value. Pure check;
// findings go to `findings`.
#pragma once

#include "product-check/findings.h"
#include "product-check/skin_folder.h"

namespace product_check {

// The file's path inside the skin.
inline constexpr char kConfigureFile[] = "configure/configure.xml";

void CheckConfigureFile(const SkinFolder& skin, Findings* findings);

}  // namespace product_check
