// The fuzz targets' check: a broken property prints what broke and aborts, which libFuzzer
// reports as a crash and keeps the input that caused it.
#pragma once

#include <cstdio>
#include <cstdlib>

inline void require(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}
