// Entry point of sxnativehelper: sxnativehelper SEGMENT (see NativeHelper.h).
#include "NativeHelper.h"

int main(int argc, char** argv) {
    return RunNativeHelper(argc, argv);
}
