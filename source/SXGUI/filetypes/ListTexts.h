// The window's texts by numeric id from the language catalogue; empty before a
// language is set up. Any thread.
#pragma once

#include <QString>

QString ListText(int id);
