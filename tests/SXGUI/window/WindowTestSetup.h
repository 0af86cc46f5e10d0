// Shared set-up of the window's widget tests: the test language pack as the
// process's text catalogue, so a label shows which text id it holds, and an index
// service that is installed but never runs, whose start question is declined.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "ModalDriver.h"

class QMenu;
class QWidget;

namespace sxtest {

// Loads the test language pack (English) once per process; false when it fails.
bool UseTestLanguagePack();

// Writes a unit file for the test's index service naming a program that never
// runs: the window's start-up then runs no installer. Undone by RemoveServiceStandIn.
bool InstallServiceStandIn();
void RemoveServiceStandIn();

// A modal-box answer: the question whether to start the index service (text 1165)
// gets No; every other box goes to other (when set) and is then accepted.
ModalDriver::Answer DeclineServiceStart(std::function<void(QWidget*)> other = {});

// A free port of its own for the window's programming interface, chosen once per
// process before the port is first read.
void UseFreeHttpPort();

// Whether box is a message box showing text textId of the test language pack.
bool BoxShows(QWidget* box, int textId);

// The texts of a menu's entries in order, "-" for a separator.
QStringList MenuEntries(QMenu* menu);

// The stored value of a setting; "<none>" when it has no row.
QString StoredSetting(const QString& name);

}  // namespace sxtest
