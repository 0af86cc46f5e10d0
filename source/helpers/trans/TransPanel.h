// Stand-in for the translation panel of the translation library the search program
// expects. No translation service is reachable from this build: the panel shows
// the text it is given read-only, says that no translation service is set up, and
// sends nothing anywhere. Main thread.
#pragma once

#include <QWidget>

#include "TranslatorPanel.h"

class QPlainTextEdit;

class CTransPanel : public QWidget, public ITranslatorPanel {
    Q_OBJECT
public:
    explicit CTransPanel(QWidget* parent = nullptr);

    void ClearText() override;
    void TranslateText(const QString& text) override;

private:
    QPlainTextEdit* m_source = nullptr;
};
