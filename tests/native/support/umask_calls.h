// Test support: how often the process's file mode mask was set. The test binary's own `umask` stands in
// for the C library's (the code under test is linked into it) and passes every call on.
#pragma once

#include <atomic>

namespace pawvella::testing {

std::atomic<int>& umask_calls();

}  // namespace pawvella::testing
