// The callback of one window search; see the header.
#include "front/SearchRelay.h"

#include "front/SearchCounter.h"
#include "front/UiText.h"

namespace {

// The remote-search end codes.
constexpr int kRemoteFailed = 8;
constexpr int kNoLibrary = 9;
constexpr int kRemoteAuthFailed = 10;

}  // namespace

// Writes text only when it returns true; for an unknown state the caller's text stays as it was.
bool IndexStatusText(const QString& drive, int status, UiText& text) {
    switch (status) {
        case 0:
            text = UiText{kTextIndexLoading, {drive}};
            return true;
        case 1:
            text = UiText{kTextIndexLoaded, {drive}};
            return true;
        case 2:
            // A failed load has a text of its own, not the one of a loaded index.
            text = UiText{kTextIndexLoadFailed, {drive}};
            return true;
        default:
            return false;
    }
}

// Code 8, 9 or 10 fills text and gives true. Any other code gives false and leaves text alone, so
// OnSearchDone shows nothing for it.
bool SearchDoneText(int code, UiText& text) {
    switch (code) {
        case kNoLibrary:
            text = LiteralText(QStringLiteral("要搜索的资料库不存在。"));
            return true;
        case kRemoteAuthFailed:
            text = LiteralText(QStringLiteral("远程资料库认证出错。"));
            return true;
        case kRemoteFailed:
            text = LiteralText(QStringLiteral("远程搜索资料库出错，请检查网络连接是否通畅。"));
            return true;
        default:
            return false;
    }
}

void CSearchRelay::OnResultRows(const QList<CSearchHit>& rows) {
    m_counter.AddRows(m_generation, rows);
}

void CSearchRelay::OnRowCount(int count) {
    m_counter.AddRowCount(m_generation, count);
}

void CSearchRelay::OnIndexSearchesStarted(int count) {
    m_counter.Announce(m_generation, count);
}

void CSearchRelay::OnIndexSearchFinished() {
    m_counter.FinishOne(m_generation);
}

// Unlike the other reports, this one goes to the counter without the generation, because ShowText
// takes none. A loading text is therefore passed on even when it comes from a replaced search.
void CSearchRelay::OnIndexStatus(const QString& drive, int status) {
    UiText text;
    if (IndexStatusText(drive, status, text)) {
        m_counter.ShowText(text);
    }
}

void CSearchRelay::OnSearchDone(int code) {
    UiText text;
    // Must be tested before the general branch below: SearchDoneText accepts 9 too, so the request
    // would otherwise only show its text through ShowFor and never reach Fail.
    if (code == kNoLibrary) {
        // Nothing will be searched: the request ends here.
        SearchDoneText(code, text);
        m_counter.Fail(m_generation, text);
        return;
    }
    // Codes 8 and 10 only show a text here. The end of a search is counted through
    // OnIndexSearchFinished, not by this call.
    if (SearchDoneText(code, text)) {
        m_counter.ShowFor(m_generation, text);
    }
}
