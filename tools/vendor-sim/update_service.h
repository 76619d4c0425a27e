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
// The data file is <dataDir>/update_service.json (optional):
//   { "downloaders": { "159": { "Download_url": "...", "Md5": "...", ... },
//                      "159/64": { ... } },
//     "crossEnd": { "abc123": 200, "revoked": 403 }, "crossEndDefault": 200,
//     "portal": "<html>... data-dl-url='{https}/downloads/extra/x.exe' ...</html>" }
// A downloader entry's members become the element's children in name order and
// replace the built-in answer for that id. In every text "{http}" and "{https}"
// stand for this server's base addresses and "{cdn}" for its HTTP listener under
// the CDN name "dl.localhost"; "{md5}" and "{size}" for the digest (lower-case hex)
// and byte size of the installer given with --installer (empty without one). Built
// in: the shipped product 159, whose Md5 and Filesize are those of that installer,
// and the companion programs 302 to 305.
#pragma once

#include "installer_service.h"
#include "options.h"
#include "recorder.h"
#include "server.h"

namespace vendor_sim {

inline constexpr const char kUpdateDataFile[] = "update_service.json";
inline constexpr const char kPortalPath[] = "/portal/velmora.html";

// `installer` gives the product entry its Md5 and Filesize.
void RegisterUpdateService(Server& server, Recorder& recorder, const Options& options,
                           const Installer& installer = {});

}  // namespace vendor_sim
