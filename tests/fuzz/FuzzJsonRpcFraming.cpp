// Fuzzes the framing of the JSON-RPC stream and the reading of messages. The first
// input byte picks a chunk size, the rest is the stream. Checked on every input:
//  - cutting the stream in chunks yields the same documents as cutting it whole,
//    when neither cut refused a frame (stray bytes between documents may come out
//    in other pieces, and pass the cap only when they come whole);
//  - each document runs from "{" or "[" to its partner; a stray frame is not empty
//    and does not start with either;
//  - a document that parses, written back in compact form, is cut as one document;
//  - reading (as the sockets read, repeated keys refused) and answering a message
//    never crashes or leaks.
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "JsonStreamSplitter.h"
#include "QJsonRpcMessage.h"

namespace {

// Small, so that inputs reach the refusal of an oversized document.
constexpr int kFuzzFrameCap = 4096;

struct Cut {
    std::vector<QByteArray> frames;
    bool tooLarge = false;
};

// Takes every complete document; false once the splitter refused one.
bool Drain(CJsonStreamSplitter& splitter, Cut& cut) {
    QByteArray frame;
    for (;;) {
        const CJsonStreamSplitter::Result result = splitter.takeFrame(&frame);
        if (result == CJsonStreamSplitter::Result::NeedMore) {
            return true;
        }
        if (result == CJsonStreamSplitter::Result::TooLarge) {
            cut.tooLarge = true;
            return false;
        }
        cut.frames.push_back(frame);
    }
}

Cut CutStream(const QByteArray& stream, int chunkSize) {
    CJsonStreamSplitter splitter(kFuzzFrameCap);
    Cut cut;
    for (int pos = 0; pos < stream.size(); pos += chunkSize) {
        splitter.append(stream.mid(pos, chunkSize));
        if (!Drain(splitter, cut)) {
            break;
        }
    }
    return cut;
}

std::vector<QByteArray> Documents(const std::vector<QByteArray>& frames) {
    std::vector<QByteArray> documents;
    std::copy_if(frames.begin(), frames.end(), std::back_inserter(documents),
                 CJsonStreamSplitter::opensDocument);
    return documents;
}

void CheckShape(const QByteArray& frame) {
    if (frame.isEmpty()) {
        abort();
    }
    if (!CJsonStreamSplitter::opensDocument(frame)) {
        return;  // a stray frame
    }
    const char first = frame.front();
    const char last = frame.back();
    if (!((first == '{' && last == '}') || (first == '[' && last == ']'))) {
        abort();
    }
}

void ReadMessage(const QByteArray& frame) {
    QJsonDocument document;
    if (!QJsonRpcMessage::parseDocument(frame, &document) || !document.isObject()) {
        return;
    }
    const QJsonRpcMessage message = QJsonRpcMessage::fromObject(document.object());
    (void)message.id();
    (void)message.method();
    (void)message.params();
    (void)message.result();
    (void)message.errorCode();
    (void)message.errorMessage();
    (void)message.errorData();
    const QJsonRpcMessage answer = message.createResponse(QJsonValue(true));
    const QJsonRpcMessage error =
        message.createErrorResponse(QJsonRpc::InvalidRequest, QStringLiteral("x"));
    if (!(message == message) || (answer.isValid() && answer.type() != QJsonRpcMessage::Response) ||
        error.type() != QJsonRpcMessage::Error) {
        abort();
    }
    // What the sockets write must be cut back as exactly one document.
    const QByteArray compact = QJsonDocument(message.toObject()).toJson(QJsonDocument::Compact);
    CJsonStreamSplitter splitter(compact.size() + 1);
    splitter.append(compact);
    QByteArray again;
    if (splitter.takeFrame(&again) != CJsonStreamSplitter::Result::Frame || again != compact ||
        splitter.bufferedBytes() != 0) {
        abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    const int chunkSize = 1 + data[0] % 64;
    const QByteArray stream(reinterpret_cast<const char*>(data + 1), static_cast<int>(size - 1));
    const Cut whole = CutStream(stream, stream.size() + 1);
    const Cut chunked = CutStream(stream, chunkSize);
    if (!whole.tooLarge && !chunked.tooLarge &&
        Documents(whole.frames) != Documents(chunked.frames)) {
        abort();
    }
    for (const QByteArray& frame : whole.frames) {
        CheckShape(frame);
        ReadMessage(frame);
    }
    return 0;
}
