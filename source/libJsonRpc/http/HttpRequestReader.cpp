// Reads one HTTP/1.1 request with http-parser (see HttpRequestReader.h). The
// callbacks pause the parser at the end of the head and of the message, so each
// stage is handed to the caller outside the parser and nothing is parsed twice.
#include "http/HttpRequestReader.h"

#include <cstring>

namespace {

// The constructor puts the reader into the parser's data pointer; the static callbacks have no
// other way to reach their object.
CHttpRequestReader* ReaderOf(http_parser* parser) {
    return static_cast<CHttpRequestReader*>(parser->data);
}

}  // namespace

CHttpRequestReader::CHttpRequestReader(qint64 maxBody) : m_nMaxBody(maxBody) {
    http_parser_init(&m_parser, HTTP_REQUEST);
    // The parser keeps this address, so a reader must stay where it was built; copying is disabled
    // for the class.
    m_parser.data = this;
    // http-parser skips callbacks that are null, so everything not set below must be zero.
    std::memset(&m_settings, 0, sizeof(m_settings));
    m_settings.on_message_begin = &CHttpRequestReader::OnMessageBegin;
    m_settings.on_header_field = &CHttpRequestReader::OnHeaderField;
    m_settings.on_header_value = &CHttpRequestReader::OnHeaderValue;
    m_settings.on_headers_complete = &CHttpRequestReader::OnHeadersComplete;
    m_settings.on_body = &CHttpRequestReader::OnBody;
    m_settings.on_message_complete = &CHttpRequestReader::OnMessageComplete;
}

void CHttpRequestReader::Append(const QByteArray& bytes) {
    if (!m_bDone) {
        m_baInput.append(bytes);
    }
}

CHttpRequestReader::Step CHttpRequestReader::Next() {
    // Once reading has ended, further calls repeat the same outcome without touching the parser.
    if (m_bDone) {
        return m_eFailure == NoFailure ? MessageComplete : Failed;
    }
    // An empty buffer would tell http-parser that the stream ended.
    if (m_baInput.isEmpty()) {
        return NeedMore;
    }
    // A pause set by a callback in the last pass must be lifted, or the parser would refuse to go
    // on.
    if (HTTP_PARSER_ERRNO(&m_parser) == HPE_PAUSED) {
        http_parser_pause(&m_parser, 0);
    }
    // Reset for each pass, so a stage is reported only by the call that reached it.
    m_eStage = NeedMore;
    const size_t consumed =
        http_parser_execute(&m_parser, &m_settings, m_baInput.constData(), m_baInput.size());
    // Bytes behind a pause stay queued. When head and body arrive together, the first call returns
    // HeadComplete and the next reads the body from what is left.
    m_baInput.remove(0, static_cast<int>(consumed));
    // Tested before the parser's own error: a callback that returns -1 sets one too, and a body
    // over the cap would be reported as Malformed.
    if (m_eFailure != NoFailure) {
        return Fail(m_eFailure);
    }
    const http_errno error = HTTP_PARSER_ERRNO(&m_parser);
    if (error != HPE_OK && error != HPE_PAUSED) {
        return Fail(Malformed);
    }
    if (m_eStage == MessageComplete) {
        m_bDone = true;
        m_baInput.clear();
    }
    return m_eStage;
}

CHttpRequestReader::Step CHttpRequestReader::Fail(Failure failure) {
    m_eFailure = failure;
    m_bDone = true;
    m_baInput.clear();
    return Failed;
}

void CHttpRequestReader::StorePendingHeader() {
    // Nothing is pending, as in a request without headers.
    if (m_baPendingName.isEmpty() && !m_bInValue) {
        return;
    }
    const QString name = QString::fromUtf8(m_baPendingName.trimmed()).toLower();
    m_hashHeaders.insert(name, QString::fromUtf8(m_baPendingValue.trimmed()));
    m_baPendingName.clear();
    m_baPendingValue.clear();
    m_bInValue = false;
}

int CHttpRequestReader::OnMessageBegin(http_parser* parser) {
    CHttpRequestReader* reader = ReaderOf(parser);
    reader->m_hashHeaders.clear();
    reader->m_baBody.clear();
    return 0;
}

int CHttpRequestReader::OnHeaderField(http_parser* parser, const char* at, size_t length) {
    CHttpRequestReader* reader = ReaderOf(parser);
    // Names and values can arrive in pieces, so "Ho" and "st" are joined. A name piece right after
    // a value shows that the previous header is complete.
    if (reader->m_bInValue) {
        reader->StorePendingHeader();
    }
    reader->m_baPendingName.append(at, static_cast<int>(length));
    return 0;
}

int CHttpRequestReader::OnHeaderValue(http_parser* parser, const char* at, size_t length) {
    CHttpRequestReader* reader = ReaderOf(parser);
    reader->m_bInValue = true;
    reader->m_baPendingValue.append(at, static_cast<int>(length));
    return 0;
}

int CHttpRequestReader::OnHeadersComplete(http_parser* parser) {
    CHttpRequestReader* reader = ReaderOf(parser);
    // No further name follows the last header to trigger its storing, so it is stored here, before
    // the caller sees the head.
    reader->StorePendingHeader();
    reader->m_nMethod = static_cast<int>(parser->method);
    // Content-Length is known now when one was sent: refuse before the body comes.
    if ((parser->flags & F_CONTENTLENGTH) != 0 &&
        parser->content_length > static_cast<quint64>(reader->m_nMaxBody)) {
        reader->m_eFailure = BodyTooLarge;
        return -1;
    }
    reader->m_eStage = HeadComplete;
    http_parser_pause(parser, 1);
    return 0;
}

int CHttpRequestReader::OnBody(http_parser* parser, const char* at, size_t length) {
    CHttpRequestReader* reader = ReaderOf(parser);
    // Counts the bytes that really arrive, which also covers a chunked body with no declared
    // length. With a cap of 10 and 8 bytes held, 2 more fit and 3 fail.
    if (reader->m_baBody.size() + static_cast<qint64>(length) > reader->m_nMaxBody) {
        reader->m_eFailure = BodyTooLarge;
        return -1;
    }
    reader->m_baBody.append(at, static_cast<int>(length));
    return 0;
}

int CHttpRequestReader::OnMessageComplete(http_parser* parser) {
    CHttpRequestReader* reader = ReaderOf(parser);
    reader->m_eStage = MessageComplete;
    // Stops the parser before it can begin a second request from the same buffer, which would
    // clear the headers and body just read.
    http_parser_pause(parser, 1);
    return 0;
}
