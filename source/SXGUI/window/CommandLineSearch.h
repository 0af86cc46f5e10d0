// The search or folder that the search program's command line asks for ("/s" with
// "/d", "/n", "/e", "/st"; or "/sp"), applied to the main window once it has
// loaded the drive indexes and a short pause later, so the loading's own status
// texts have settled. Nothing waits: the window's signal and a timer carry it.
// Main thread.
#pragma once

#include <QStringList>

class CSXGUI;

// Schedules what args ask for (args[0] is the program path); nothing when they
// hold neither "/s" nor "/sp". window outlives the schedule (it is the context).
void ScheduleCommandLineSearch(CSXGUI& window, const QStringList& args);
