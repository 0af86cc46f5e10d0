// Points ICU at the ICU data package the program may ship beside its executable, so
// break iteration, case folding and normalisation work without ICU data installed.
// The package is the Qt resource file "icudata.rcc" next to the executable, holding
// the ICU common data at ":/icu/icudata.dat". The standard installation uses Debian's
// system ICU and ships no such file: ICU then keeps its own data and IsLoaded() says
// false. ICU accepts common data only before it has loaded any, so this object must
// exist before the first break iterator or normaliser. Created on any thread.
#pragma once

#include <QByteArray>

#include "core/Singleton.h"

class CIcu : public CSingleton<CIcu> {
public:
    CIcu();
    ~CIcu() override = default;

    // True when ICU accepted the program's own data.
    bool IsLoaded() const { return m_loaded; }

private:
    bool LoadData();

    bool m_loaded = false;
    QByteArray m_data;  // ICU reads from it for the life of the process
};
