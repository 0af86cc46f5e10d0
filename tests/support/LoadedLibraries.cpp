// Checks of the libraries a program loaded (see LoadedLibraries.h).
#include "LoadedLibraries.h"

#include <gtest/gtest.h>

namespace sxtest {

// Looks for each name as a plain substring of the trace, so a name also matches inside a longer
// one or a path. The checks are non-fatal: one call reports every mismatch in both lists.
void ExpectLibraries(const std::string& trace, const std::vector<const char*>& loaded,
                     const std::vector<const char*>& notLoaded, const std::string& what) {
    for (const char* library : loaded) {
        EXPECT_NE(trace.find(library), std::string::npos) << what << " did not load " << library;
    }
    for (const char* library : notLoaded) {
        EXPECT_EQ(trace.find(library), std::string::npos) << what << " loaded " << library;
    }
}

}  // namespace sxtest
