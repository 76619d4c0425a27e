/*
 * Keeps a join count and a model for each thread; the model binds only while the count is above
 * zero, so afterwards either may be chosen.
 */
#include "system/com_apartment.h"

namespace com {
namespace {

struct ThreadState {
  Apartment apartment = Apartment::kSingleThreaded;
  int joins = 0;
};

thread_local ThreadState state;

}  // namespace

long CoInitializeEx(Apartment apartment) {
  if (state.joins > 0 && state.apartment != apartment) return kChangedMode;
  state.apartment = apartment;
  return state.joins++ == 0 ? kOk : kAlreadyInitialized;
}

void CoUninitialize() {
  if (state.joins > 0) --state.joins;
}

}  // namespace com
