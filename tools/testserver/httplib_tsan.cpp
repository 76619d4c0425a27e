// The Debian build of cpp-httplib is not instrumented for ThreadSanitizer: its
// internal synchronisation and the static tables its workers set up would show up
// as races in every program that serves over it. This object is linked into each
// such program itself (not archived), so the runtime always finds the list.
extern "C" __attribute__((weak)) const char* __tsan_default_suppressions() {
  return "called_from_lib:libcpp-httplib.so\n";
}
