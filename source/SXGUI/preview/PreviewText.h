// A user-interface text of the preview by its id in the language file; empty
// before the language is loaded (as in tools that show no texts).
// User-interface thread.
#pragma once

#include <QString>

#include "filetypes/Language.h"

inline QString PreviewText(int id) {
    CLanguage* language = CLanguage::Instance();
    return language ? language->GetText(QString::number(id)) : QString();
}
