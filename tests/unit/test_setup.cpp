// The search threads of an engine started by init_engine_tables end with the
// test program, before the tables they read are destroyed.
#include <gtest/gtest.h>

#include "test_setup.h"
#include "thread.h"

namespace {

class EngineEnvironment : public ::testing::Environment {
 public:
  void TearDown() override {
    if (engineStarted)
      Threads.exit();
  }
};

[[maybe_unused]] ::testing::Environment* const engineEnvironment =
    ::testing::AddGlobalTestEnvironment(new EngineEnvironment);

}  // namespace
