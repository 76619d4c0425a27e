// The update service of the vendor stand-in, on both listeners:
//   GET /queryDownloader?LanguageId=L&SoftWareID=S&SiteID=I[&package_type=2]
//        an XML document whose `Downloader` element describes software S (the
//        64-bit variant when package_type is 2 and the data names one); software
//        without an entry gets a document without that element
//   GET /download/checkCross?cross_end_id=ID
//        {"status":N,"message":"..."}: N from the data for ID, else the default
//   GET /portal/velmora.html
//        the download-portal page with its "data-dl-url='<url>'" attribute
//   GET /<anything>_64.exe
//        404: the stand-in carries no 64-bit packages
//
// What it answers comes from UpdateData (update_data.h).
#pragma once

#include "server.h"
#include "update_data.h"

namespace vendor_sim {

inline constexpr const char kPortalPath[] = "/portal/velmora.html";

void RegisterUpdateService(Server& server, const UpdateData& data);

}  // namespace vendor_sim
