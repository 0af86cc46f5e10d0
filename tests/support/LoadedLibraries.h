// Checks of which shared libraries a program loaded, read from the trace the
// dynamic loader writes with LD_DEBUG=files. Stateless; test thread.
#pragma once

#include <string>
#include <vector>

namespace sxtest {

// Expects every name of loaded in trace and none of notLoaded; what names the
// failure (the document read).
void ExpectLibraries(const std::string& trace, const std::vector<const char*>& loaded,
                     const std::vector<const char*>& notLoaded, const std::string& what);

}  // namespace sxtest
