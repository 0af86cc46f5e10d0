// Entry point of sxformathelper: sxformathelper SEGMENT DOCUMENT (see FormatExtractor.h).
#include "FormatExtractor.h"

int main(int argc, char** argv) {
    return extractorMain(argc, argv);
}
