// Entry point of sxformathelper: sxformathelper SEGMENT DOCUMENT (see
// program/FormatHelper.h).
#include <unistd.h>

#include <cstdio>

#include "FormatHelper.h"

int main(int argc, char** argv) {
    const int status = RunFormatHelper(argc, argv);
    // The answer is in the segment and the run wrote no file, so nothing is left to
    // do but end: the libraries' exit handlers would only free what the process is
    // about to lose anyway (poppler's settings alone are some thousand blocks).
    std::fflush(nullptr);
    ::_exit(status);
}
