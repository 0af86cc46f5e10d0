// See CompletionToken.h. A throwing action is logged: a destructor must not throw.
#include "indexer/CompletionToken.h"

#include <exception>
#include <utility>

#include "log/Logger.h"

CCompletionToken::CCompletionToken(std::function<void(bool)> action)
    : m_action(std::move(action)) {}

CCompletionToken::~CCompletionToken() {
    if (m_action) {
        try {
            m_action(!m_failed);
        } catch (const std::exception& error) {
            SX_LOG(QStringLiteral("Completion failed: %1.").arg(QString::fromUtf8(error.what())));
        } catch (...) {
            SX_LOG(QStringLiteral("Completion failed."));
        }
    }
    if (m_later && m_failed) {
        m_later->MarkFailed();
    }
    m_later.reset();  // the later token may run its action now
}

void CCompletionToken::MarkFailed() {
    m_failed = true;
}

void CCompletionToken::HoldUntilDone(std::shared_ptr<CCompletionToken> later) {
    m_later = std::move(later);
}
