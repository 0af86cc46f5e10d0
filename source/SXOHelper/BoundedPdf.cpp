// Bounded PDF library calls (see BoundedPdf.h).
#include "BoundedPdf.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

std::atomic<int> g_leftBehindCalls{0};

}  // namespace

// The library's handle, shared by the caller and a call's thread: whichever lets
// go of it last closes it, so a left-behind call closes its document itself.
struct CBoundedPdf::Document {
    explicit Document(const PdfPageApi& api) : pdf(api) {}
    ~Document() {
        if (handle != nullptr) {
            pdf.close(handle);
        }
    }
    const PdfPageApi pdf;
    void* handle = nullptr;
    int pageCount = 0;
    QByteArray image;  // one array for every page, as the library expects
};

// Whether a call has come back, and whether its caller has given up on it.
struct CBoundedPdf::Call {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    bool leftBehind = false;
};

CBoundedPdf::CBoundedPdf(const PdfPageApi& pdf, int boundMs)
    : m_pDocument(std::make_shared<Document>(pdf)), m_nBoundMs(boundMs) {}

CBoundedPdf::~CBoundedPdf() = default;

int CBoundedPdf::LeftBehindCalls() {
    return g_leftBehindCalls.load();
}

template <typename Work>
bool CBoundedPdf::RunBounded(Work work) {
    if (m_bTimedOut) {
        return false;
    }
    const auto call = std::make_shared<Call>();
    std::thread thread;
    try {
        thread = std::thread([call, document = m_pDocument, work]() mutable {
            work(*document);
            document.reset();  // a left-behind call closes the document before it counts as ended
            const std::lock_guard<std::mutex> lock(call->mutex);
            call->done = true;
            if (call->leftBehind) {
                --g_leftBehindCalls;
            }
            call->ended.notify_all();
        });
    } catch (const std::system_error&) {
        return false;  // no thread to be had: the document is not read
    }
    std::unique_lock<std::mutex> lock(call->mutex);
    if (call->ended.wait_for(lock, std::chrono::milliseconds(m_nBoundMs),
                             [&call] { return call->done; })) {
        lock.unlock();
        thread.join();
        return true;
    }
    call->leftBehind = true;
    ++g_leftBehindCalls;
    lock.unlock();
    thread.detach();
    m_bTimedOut = true;
    return false;
}

bool CBoundedPdf::Open(const QString& path) {
    const QByteArray utf8 = path.toUtf8();
    const bool ended = RunBounded([utf8](Document& document) {
        document.handle = document.pdf.open(utf8.constData());
        document.pageCount = document.handle ? document.pdf.pageCount(document.handle) : 0;
    });
    if (!ended || m_pDocument->handle == nullptr) {
        return false;
    }
    m_nPageCount = m_pDocument->pageCount;
    return true;
}

bool CBoundedPdf::PageImage(int index, QByteArray& image) {
    image.clear();
    if (m_pDocument->handle == nullptr) {
        return false;
    }
    const bool ended = RunBounded([index](Document& document) {
        document.pdf.pageImage(document.handle, index, &document.image);
    });
    if (ended) {
        image = m_pDocument->image;
    }
    return ended;
}
