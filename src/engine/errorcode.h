// errorcode: results of the download engine's plan and controller.
#pragma once

#include <cstdint>

enum errorcode : int32_t {
  errSuccess = 1,
  errSizeChanged = 2,      // remote size differs from the resume file's
  errTaskFileInvalid = 3,  // the resume file's tasks do not tile the file
  errGetSizeFailed = 6,    // no file size after 5 header requests
  errInitFailed = 7,       // the target file failed to open
};
