// A completion token shared by the pieces of work one job handed out (the
// members of an archive): every work item of the job holds a copy of the
// shared pointer, a piece that is dropped marks it failed, and when the last
// copy goes the token runs its action once, telling whether every piece
// succeeded. The action runs on whichever thread released the last copy (a
// queue consumer, a pool thread or the job's own worker), so it must neither
// block nor take locks that such a thread may not take.
//
// Any thread.
#pragma once

#include <atomic>
#include <functional>
#include <memory>

class CCompletionToken {
public:
    // The action is called with true when nothing was marked failed.
    explicit CCompletionToken(std::function<void(bool succeeded)> action);
    ~CCompletionToken();
    CCompletionToken(const CCompletionToken&) = delete;
    CCompletionToken& operator=(const CCompletionToken&) = delete;

    void MarkFailed();
    // Keeps later alive until this token has run its action, so that later's
    // action runs after this one's; when this token failed, later fails too.
    // Called while the caller holds a copy of this token (so it cannot be
    // running its action), at most once per token.
    void HoldUntilDone(std::shared_ptr<CCompletionToken> later);

private:
    std::function<void(bool)> m_action;
    std::atomic<bool> m_failed{false};
    std::shared_ptr<CCompletionToken> m_later;
};

using CompletionTokenPtr = std::shared_ptr<CCompletionToken>;

// Marks a token failed when there is one.
inline void MarkFailed(const CompletionTokenPtr& token) {
    if (token) {
        token->MarkFailed();
    }
}
