// Entry point of sxdoctext: sxdoctext SEGMENT DOCUMENT (see DocText.h). The exit
// status carries the work's result (0, or 1 when an error escaped); the caller
// reads only the segment.
#include "DocText.h"

int main(int argc, char** argv) {
    return RunDocText(argc, argv);
}
