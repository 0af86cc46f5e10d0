// Children started by StartSelf make a data root of their own. A child that must
// meet its parent on the parent's local sockets or files takes the parent's data
// root instead: the parent passes ParentDataRootEnv() with the child's orders, and
// the child calls AdoptParentDataRoot() before anything asks for a data-root path
// (the data root is computed once per process).
#pragma once

#include <QProcessEnvironment>

namespace sxtest {

// The variable that carries the parent's XDG_DATA_HOME to a child.
QProcessEnvironment ParentDataRootEnv();

// In a child: points XDG_DATA_HOME at the parent's; false when no parent passed one.
bool AdoptParentDataRoot();

}  // namespace sxtest
