// The per-thread initialisation of the component runtime, as the firewall set-up and
// the entry point expect it: a thread joins one apartment model; joining it again
// counts, joining the other model is refused with kChangedMode; each successful join
// is matched by one CoUninitialize. State is per thread, so no locking is needed.
#pragma once

namespace com {

inline constexpr long kOk = 0;                                       // S_OK
inline constexpr long kAlreadyInitialized = 1;                       // S_FALSE
inline constexpr long kChangedMode = static_cast<long>(0x80010106);  // RPC_E_CHANGED_MODE

enum class Apartment { kSingleThreaded, kMultiThreaded };

long CoInitializeEx(Apartment apartment);
// Leaves the apartment once; the last call frees the thread's state.
void CoUninitialize();

}  // namespace com
