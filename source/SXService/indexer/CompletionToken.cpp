// See CompletionToken.h. A throwing action is logged: a destructor must not throw.
#include "indexer/CompletionToken.h"

#include <exception>
#include <utility>

#include "log/Logger.h"

CCompletionToken::CCompletionToken(std::function<void(bool)> action)
    : m_action(std::move(action)) {}

CCompletionToken::~CCompletionToken() {
    if (!m_action) {
        return;
    }
    try {
        m_action(!m_failed);
    } catch (const std::exception& error) {
        SX_LOG(QStringLiteral("Completion failed: %1.").arg(QString::fromUtf8(error.what())));
    } catch (...) {
        SX_LOG(QStringLiteral("Completion failed."));
    }
}

void CCompletionToken::MarkFailed() {
    m_failed = true;
}
