// The download-information work of the main window's background threads and of the
// install worker's loading step, written against the record and the window state so
// that the window's thread functions only forward to them.
//
// AsyncGetCbsInfo and GetSubProgramInfo are the bodies of the thread functions
// AsyncGetCbsInfoThreadFunc and GetSubProgramInfoThreadFunc; both return 0. Each
// request uses a transfer tool made for it (the record's CurlSettings). The record,
// the window state and the record's services must outlive the call.
#pragma once

#include "config/CConfigure.h"
#include "config/label_source.h"
#include "flow/install_window_state.h"

// Waits a second, asks the update service and, unless the install worker has
// started meanwhile, stores and parses the answer. An answer that arrives after the
// start is logged as abandoned and neither stored nor parsed, so the record the
// worker loaded never changes under it.
int AsyncGetCbsInfo(CConfigure& config, InstallWindowState& window);

// For the toolkit downloaders (ids 277 and 278): waits a second and, unless the
// companion lists are already complete, asks the update service for the two
// companion programs (3 attempts each) and rebuilds the companion URL and path lists.
int GetSubProgramInfo(CConfigure& config, InstallWindowState& window);

// The companion software ids of a toolkit downloader; {0, 0} for any other id.
struct CompanionIds {
  int first;
  int second;
};
CompanionIds CompanionSoftwareIds(int downloaderId);
// A toolkit downloader (ids 277 and 278), which installs companion programs too.
bool IsToolkitDownloader(int downloaderId);

// The install worker's loading step: marks the installation as started, then, unless
// a background answer is already loaded, queries the update service synchronously
// and parses the answer, and falls back to the configuration file `layout`. Dumps
// the record when it is loaded. Returns the record's loadState.
int LoadConfigureForInstall(CConfigure& config, InstallWindowState& window,
                            const LabelSource& layout);
