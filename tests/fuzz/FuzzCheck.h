#pragma once

#include <cstdio>
#include <cstdlib>

// A property that does not hold ends the run at once, as a crash does, so that the
// fuzzer keeps the input and the corpus test fails on it.
inline void fuzzCheck(bool holds, const char *property)
{
    if (!holds) {
        std::fprintf(stderr, "property does not hold: %s\n", property);
        std::abort();
    }
}
