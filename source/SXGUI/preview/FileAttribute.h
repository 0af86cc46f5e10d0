// Placeholder of the attribute pane until the real one lands: it lists nothing
// and reports every load as finished at once. Main thread.
#pragma once

#include "preview/FileElementInfo.h"

class CFileAttribute : public CFileElementInfo {
    Q_OBJECT

public:
    explicit CFileAttribute(QWidget* parent);

    void Load(const QString& source) override;
};
