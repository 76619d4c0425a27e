#include "target_check.h"

#include "engine/download_task_manager.h"
#include "platform/code_page.h"

namespace {

// Whether `taskFile` holds a plan for a file of `targetSize` bytes (any size when
// negative: the target is not there).
bool IsPlanFor(const EngineContext& context, const std::string& taskFile, int64_t targetSize) {
  CDownloadTaskManager plan(context, "", "", taskFile);
  plan.loadTaskFile();
  if (plan.checkTiling() != errSuccess) return false;
  return targetSize < 0 || plan.contentLength() == targetSize;
}

}  // namespace

std::string TargetRefusal(const EngineContext& context, const std::string& path) {
  const platform::FileSystem& files = context.env.files();
  const std::string taskFile = path + ".xml";
  const bool targetThere = files.Exists(platform::FromAnsi(path));
  if (files.Exists(platform::FromAnsi(taskFile))) {
    int64_t size = targetThere ? files.FileSize(platform::FromAnsi(path)) : -1;
    if (IsPlanFor(context, taskFile, size)) return "";
    return "dlfetch: " + taskFile + " is not the resume file of a download to " + path +
           "; use --allow-overwrite to replace it";
  }
  if (!targetThere) return "";
  return "dlfetch: " + path + " exists and is not a download in progress (no " + taskFile +
         " beside it); use --allow-overwrite to replace it";
}
