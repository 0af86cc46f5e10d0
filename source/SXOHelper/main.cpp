// sxohelper: the OCR helper program. It reads no command-line options.
#include "mainReal.h"

int main(int argc, char* argv[]) {
    return helperMain(argc, argv);
}
