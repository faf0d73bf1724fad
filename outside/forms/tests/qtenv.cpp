// One QApplication for the library's tests.
#include "platform/ui/tests/qtapp.h"

namespace {
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);
}
