// The resume file (XML) as the task manager loads it and checks its tiling. A plan
// the check accepts must cut [0, ContentLength] into whole tasks in 1 MiB steps,
// each position inside its task, so that no download writes outside the file or
// leaves a hole behind a "complete" result.
#include "engine/download_task_manager.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::MemoryEnvFiles().content = fuzz::Text(data, size);
  fuzz::KeepingEvents events;
  EngineContext context{fuzz::MemoryEnv(), events, CurlSettings()};
  CDownloadTaskManager plan(context, "https://example.invalid/setup.exe", "/nonexistent/setup.exe",
                            "/nonexistent/setup.exe.taskinfo");
  plan.loadTaskFile();
  if (plan.checkTiling() != errSuccess) return 0;

  std::vector<const DownloadTask*> tasks = plan.downloadTasks();
  FUZZ_CHECK(!tasks.empty());
  FUZZ_CHECK(plan.tasksCount() == static_cast<int32_t>(tasks.size()));
  int64_t next = 0;
  for (const DownloadTask* task : tasks) {
    FUZZ_CHECK(task->StartPos == next);
    FUZZ_CHECK(task->StartPos % kTaskSize == 0);
    FUZZ_CHECK(task->EndPos >= task->StartPos);
    FUZZ_CHECK(task->DownloadedPos >= task->StartPos && task->DownloadedPos <= task->EndPos);
    FUZZ_CHECK(task->TaskStatus >= TaskWaiting && task->TaskStatus <= TaskRunning);
    next = task->EndPos + 1;
  }
  FUZZ_CHECK(next == plan.contentLength() + 1);
  FUZZ_CHECK(plan.getDownloadedSize() <= plan.contentLength() + 1);
  return 0;
}
