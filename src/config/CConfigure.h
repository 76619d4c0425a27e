// CConfigure: the product configuration record, merged from the configuration file
// of the skin archive and the update service's download information.
//
// The main window creates one record and owns it for the whole run; the other
// parts read its fields directly (there are no accessors). Two threads can load it:
// the background download-information thread and the install worker. The record's
// `mutex` serialises them: storing `downloadInfoXml`, each load, reset() and
// printContent() run entirely under it, and a thread that reads fields while a
// background load may still run takes it too. It is recursive, so a caller can hold
// it across several of these calls (store, decide, parse) as one step. Once the
// install worker has finished loading, only the worker changes the record and reads
// need no lock. Network requests run without the lock.
//
// The services handed in (Env, event tracker, system probe) must outlive the record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine_context.h"
#include "config/label_source.h"
#include "engine/libcurl_tool.h"
#include "config/system_probe.h"
#include "config/update_service_address.h"
#include "platform/env.h"
#include "platform/mutex.h"
#include "telemetry/event_tracker.h"

enum ConfigSource : int32_t {
  NotLoaded = 0,
  UpdateService = 1,  // the update service's download information
  LayoutFile = 2,     // the configuration file of the skin archive
};

// What the record's network calls use: the services it shares with the engine (not
// owned, must outlive the record), the machine facts and the update-service hosts.
struct ConfigureServices {
  const EngineContext* engine = nullptr;
  SystemProbe* system = nullptr;
  UpdateHosts hosts;
  // The configuration file's labels (not owned, thread-safe): an answer's value that
  // cannot name a file gives way to the file's. Null: such a value leaves its field
  // empty.
  const LabelSource* fileLabels = nullptr;
};

// A URL of the vendor's CDN: it contains "cdn." or "dl." anywhere (case-sensitive).
bool isCdnUrl(const std::wstring& url);
// The last four characters are ".exe" (case-sensitive).
bool hasExeSuffix(const std::wstring& text);

class CConfigure {
 public:
  // The three values the main window reads from the configuration file's labels.
  CConfigure(int32_t downloaderId, int32_t languageId, int32_t siteId, ConfigureServices services);
  CConfigure(const CConfigure&) = delete;
  CConfigure& operator=(const CConfigure&) = delete;

  // Back to not loaded; the ids, `Downloader_type`, `Extra_download_url`,
  // `Md5_extra`, `Cnet_download_url` and `downloadInfoXml` stay. Returns 1.
  int reset();
  // Fills the record from the configuration file's labels and sets the state to
  // loaded from the file. A label missing from `layout` leaves its field as reset()
  // left it. Returns 1.
  int loadFromLayout(const LabelSource& layout);

  // Asks the update service for this downloader's information and stores the
  // `Downloader` element of the answer. 1 when an element was stored, 0 otherwise
  // (the stored element stays). `sync` only changes the log and event texts.
  int getDownloadInfoXml(bool sync);
  // The network half of getDownloadInfoXml, without the lock: the element of the
  // answer, or nothing.
  std::optional<std::string> fetchDownloadInfoXml(bool sync) LOCKS_EXCLUDED(mutex);
  // The storing half: replaces `downloadInfoXml` with `element`.
  void storeDownloadInfoXml(std::string element);
  // Fills the record from the stored element. 1 on success; 0 (loadState 1, values
  // of earlier loads kept) when there is none or it is not well-formed XML. A value
  // that becomes part of a file name (Process_name, Software_name, Software_version,
  // the file name of Extra_download_url) must be one plain file name, and the names
  // built from it must fit; otherwise it is logged and the configuration file's value
  // is stored instead, or nothing when that one cannot be used either.
  int parseDownloadInfoXml();
  // The `Download_url` of the `Downloader` element in `response`, or empty.
  static std::wstring getDownloadUrlFromXml(const std::string& response);

  // Writes the record to the diagnostic log. Returns 1.
  int printContent();

  const ConfigureServices& services() const { return services_; }

  platform::RecursiveMutex mutex;

  int32_t loadState GUARDED_BY(mutex) = 1;  // 1: not loaded, 2: loaded
  ConfigSource loadSource GUARDED_BY(mutex) = NotLoaded;
  int64_t Filesize GUARDED_BY(mutex) = 0;
  int32_t Downloader_id GUARDED_BY(mutex);
  int32_t Software_id GUARDED_BY(mutex) = 0;
  int32_t Site_id GUARDED_BY(mutex);
  int32_t Language_id GUARDED_BY(mutex);
  int32_t Downloader_type GUARDED_BY(mutex) = 3;
  std::wstring Software_name GUARDED_BY(mutex);
  std::wstring Software_version GUARDED_BY(mutex);
  std::wstring Download_url GUARDED_BY(mutex);
  std::wstring Md5 GUARDED_BY(mutex);
  std::wstring Process_name GUARDED_BY(mutex);
  std::wstring Install_url GUARDED_BY(mutex);
  std::wstring Banner_url GUARDED_BY(mutex);
  std::wstring Licensefile_url GUARDED_BY(mutex);
  std::wstring Extra_download_url GUARDED_BY(mutex);
  // Candidate download URLs that are not CDN URLs, in the order they were added.
  std::vector<std::wstring> remoteUrls GUARDED_BY(mutex);
  std::wstring Md5_extra GUARDED_BY(mutex);
  std::wstring Cnet_download_url GUARDED_BY(mutex);
  // The last `Downloader` element received, "<Downloader>" through "</Downloader>".
  std::optional<std::string> downloadInfoXml GUARDED_BY(mutex);

 private:
  void storeDownloadInfoChild(const std::string& name, const std::string& text)
      EXCLUSIVE_LOCKS_REQUIRED(mutex);
  void appendRemoteUrls() EXCLUSIVE_LOCKS_REQUIRED(mutex);

  ConfigureServices services_;
};
