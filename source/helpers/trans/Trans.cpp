// The library's entry point (see Trans.h).
#include "Trans.h"

#include "TransPanel.h"

extern "C" __attribute__((visibility("default"))) QWidget* GetTranslator() {
    return new CTransPanel;
}
