// Stands in for the optional crash reporter, and says when it is loaded.

#include <cstdio>

[[gnu::constructor]] static void announce() {
    std::fputs("telltale loaded\n", stderr);
}
