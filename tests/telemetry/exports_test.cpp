// The C exports as another module sees them: loaded from libweblog.so by name.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "telemetry/iweblog.h"

namespace {

using CreateFn = IWebLog* (*)();
using DestroyFn = void (*)(IWebLog*);
using NsisLogFn = int (*)(int, int, int, int);

class ExportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    library_ = dlopen(WEBLOG_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library_, nullptr) << dlerror();
  }
  void TearDown() override {
    // Left loaded: a module may keep threads of the service running.
  }
  void* library_ = nullptr;
};

TEST_F(ExportsTest, FactoryHandsOutAWorkingServiceAndTakesItBack) {
  auto create = reinterpret_cast<CreateFn>(dlsym(library_, "CreateExportObj"));
  auto destroy = reinterpret_cast<DestroyFn>(dlsym(library_, "DestroyExportObj"));
  ASSERT_NE(create, nullptr);
  ASSERT_NE(destroy, nullptr);
  IWebLog* service = create();
  ASSERT_NE(service, nullptr);
  // Operations that stop at their input checks, so no request leaves the machine.
  EXPECT_EQ(service->SendGa4Event(""), -2);
  EXPECT_EQ(service->SendUaEvent("UA-1", "Downloader", "1.0", "c", "", "", "&x"), -2);
  const char* answer = "unchanged";
  EXPECT_EQ(service->QueryTools(&answer, 5, 0), -1);
  EXPECT_EQ(service->SubmitFeedback(0, "", "", "", "x", ""), -1);
  EXPECT_EQ(service->Reserved2(), -1);
  EXPECT_EQ(service->Reserved5(), -1);
  destroy(service);
  destroy(nullptr);
}

TEST_F(ExportsTest, OnlyTheThreeCFunctionsAreExported) {
  EXPECT_NE(dlsym(library_, "NSISLog"), nullptr);
  Dl_info info;
  void* create = dlsym(library_, "CreateExportObj");
  ASSERT_NE(dladdr(create, &info), 0);
  EXPECT_STREQ(info.dli_sname, "CreateExportObj") << "plain C name, not mangled";
  EXPECT_EQ(dlsym(library_, "_ZN9telemetry12CreateWebLogEv"), nullptr);
}

// The suite links the exports the way the installer executable does.
TEST(ExecutableExportsTest, LinkedExportsAreFoundByNameInTheProgram) {
  void* program = dlopen(nullptr, RTLD_NOW);
  ASSERT_NE(program, nullptr);
  auto create = reinterpret_cast<CreateFn>(dlsym(program, "CreateExportObj"));
  auto destroy = reinterpret_cast<DestroyFn>(dlsym(program, "DestroyExportObj"));
  ASSERT_NE(create, nullptr);
  ASSERT_NE(destroy, nullptr);
  EXPECT_NE(dlsym(program, "NSISLog"), nullptr);
  IWebLog* service = create();
  ASSERT_NE(service, nullptr);
  EXPECT_EQ(service->SendGa4Event(nullptr), -2);
  destroy(service);
}

}  // namespace
