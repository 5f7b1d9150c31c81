#pragma once

#include <cstdio>
#include <cstdlib>

namespace vondle::fuzz {

// A promise of the code under test that the input broke: told on standard error, then the run
// ends as a crash does, so that libFuzzer keeps the input as a finding.
inline void require(bool holds, const char* promise) {
    if (holds)
        return;
    std::fprintf(stderr, "BROKEN PROMISE: %s\n", promise);
    std::abort();
}

} // namespace vondle::fuzz
