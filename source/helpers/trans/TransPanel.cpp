// The stand-in translation panel (see TransPanel.h).
#include "TransPanel.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

// Builds a column with a fixed notice above a read-only text field, and shows whatever text it is
// given in that field unchanged. The widgets are children of the panel, so Qt deletes them with
// it.
CTransPanel::CTransPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("translatorPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    auto* notice =
        new QLabel(tr("No translation service is set up: the text is shown as it is."), this);
    notice->setObjectName(QStringLiteral("translatorNotice"));
    notice->setWordWrap(true);
    m_source = new QPlainTextEdit(this);
    m_source->setObjectName(QStringLiteral("translatorSource"));
    m_source->setReadOnly(true);
    column->addWidget(notice);
    // Stretch 1 gives the spare height to the text, not to the notice.
    column->addWidget(m_source, 1);
}

void CTransPanel::ClearText() {
    m_source->clear();
}

void CTransPanel::TranslateText(const QString& text) {
    // Replaces the earlier text; markup shows as literal characters.
    m_source->setPlainText(text);
}
