// Entry point of sxformathelper: sxformathelper SEGMENT DOCUMENT (see
// program/FormatHelper.h).
#include "FormatHelper.h"

int main(int argc, char** argv) {
    return RunFormatHelper(argc, argv);
}
