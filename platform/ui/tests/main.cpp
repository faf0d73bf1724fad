// One QApplication for all tests of the folder.
#include "qtapp.h"

namespace {
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);
}
