/*
 * Makes the test's temporary folder, printing the failure and aborting when no path results.
 */
#include "support/temp_dir.h"

#include <cstdio>
#include <cstdlib>

namespace ombrix::testing {

TempDir::TempDir() : folder_("ombrix-test") {
    if (folder_.path().empty()) {
        std::fprintf(stderr, "%s\n", folder_.failure().c_str());
        std::abort();
    }
}

}  // namespace ombrix::testing
