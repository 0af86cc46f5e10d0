// The seams under which tests run the real index service and search program: the
// service commits and reports quickly, the window polls quickly, and every wait
// stays bounded but generous for a loaded machine. Any thread.
#pragma once

#include <QProcessEnvironment>

namespace sxtest {

void InsertQuickServiceSeams(QProcessEnvironment& env);

}  // namespace sxtest
