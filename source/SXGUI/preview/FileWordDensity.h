// Placeholder of the word-density pane until the real one lands: it lists nothing
// and reports every load as finished at once. Main thread.
#pragma once

#include "preview/FileElementInfo.h"

class CMsgLoop;

class CFileWordDensity : public CFileElementInfo {
    Q_OBJECT

public:
    CFileWordDensity(QWidget* parent, CMsgLoop* msgLoop);

    void Load(const QString& source) override;
};
