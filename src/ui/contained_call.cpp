/*
 * Calls the handler inside a try block and turns an exception of whatever type into a log line and
 * false.
 */
#include "ui/contained_call.h"

#include <exception>

#include "platform/diag_log.h"

namespace ui {

bool RunContained(const char* what, const std::function<void()>& handle) {
  try {
    handle();
    return true;
  } catch (const std::exception& e) {
    LOG(INFO) << " [Error]: handling a " << what << " failed: " << e.what();
  } catch (...) {
    LOG(INFO) << " [Error]: handling a " << what << " failed";
  }
  return false;
}

}  // namespace ui
