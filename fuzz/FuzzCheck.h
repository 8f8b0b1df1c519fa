#pragma once

// A property every input must keep. A broken one stops the run as a crash,
// so libFuzzer saves the input that caused it.

#include <cstdio>
#include <cstdlib>

inline void FuzzCheck(bool holds, const char* property)
{
    if (!holds) {
        std::fprintf(stderr, "property broken: %s\n", property);
        std::abort();
    }
}
