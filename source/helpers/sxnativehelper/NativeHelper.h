// The whole run of sxnativehelper SEGMENT: open the caller's segment, read its
// request, run it (the directory dialog) and write the answer back. Exit status
// -1 (255) when there is no argument or the segment cannot be opened or is not a
// chooser segment (it is then left untouched), 0 in every other case. The program
// never creates or removes the segment, writes no file and keeps no log.
// Main (GUI) thread.
#pragma once

int RunNativeHelper(int argc, char** argv);
