// Shared set-up of the window's widget tests: the test language pack as the
// process's text catalogue, so a label shows which text id it holds.
#pragma once

namespace sxtest {

// Loads the test language pack (English) once per process; false when it fails.
bool UseTestLanguagePack();

}  // namespace sxtest
