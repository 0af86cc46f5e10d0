// Reads one HTTP/1.1 request from a byte stream with http-parser in request mode:
// the method, the headers and the body. Bytes may arrive in pieces of any size;
// Next() reports each stage once: the head is complete (method and headers can be
// checked before the body comes), the whole request is read, or the input is not
// HTTP. One request per reader: bytes after the first request are never parsed.
//
// Headers: names lower-cased, values decoded as UTF-8 without the white space
// around them; a header is stored when its value ends, so an empty value is kept
// as an empty value; a later header of the same name replaces an earlier one.
// The body is capped: a Content-Length above the cap, or more body bytes than it,
// fail the request as too large. The head's size is limited by http-parser.
//
// Not thread-safe; belongs to the thread of the connection that owns it.
#pragma once

#include <http_parser.h>
#include <QByteArray>
#include <QHash>
#include <QString>

class CHttpRequestReader {
public:
    enum Step {
        NeedMore,         // everything given so far is consumed; waiting for more bytes
        HeadComplete,     // method and headers are known; call Next() again for the body
        MessageComplete,  // the request is read whole; later bytes are ignored
        Failed            // not a valid request (see GetFailure); nothing more is read
    };
    enum Failure { NoFailure, Malformed, BodyTooLarge };

    explicit CHttpRequestReader(qint64 maxBody);
    ~CHttpRequestReader() = default;
    CHttpRequestReader(const CHttpRequestReader&) = delete;
    CHttpRequestReader& operator=(const CHttpRequestReader&) = delete;

    // Queues received bytes; Next() parses them.
    void Append(const QByteArray& bytes);
    // Parses queued bytes up to the next stage.
    Step Next();

    // http-parser's method code (DELETE 0, GET 1, HEAD 2, POST 3, PUT 4, ... OPTIONS 6).
    int GetMethod() const { return m_nMethod; }
    const QHash<QString, QString>& GetHeaders() const { return m_hashHeaders; }
    const QByteArray& GetBody() const { return m_baBody; }
    Failure GetFailure() const { return m_eFailure; }

private:
    static int OnMessageBegin(http_parser* parser);
    static int OnHeaderField(http_parser* parser, const char* at, size_t length);
    static int OnHeaderValue(http_parser* parser, const char* at, size_t length);
    static int OnHeadersComplete(http_parser* parser);
    static int OnBody(http_parser* parser, const char* at, size_t length);
    static int OnMessageComplete(http_parser* parser);

    void StorePendingHeader();
    Step Fail(Failure failure);

    http_parser m_parser;
    http_parser_settings m_settings;
    const qint64 m_nMaxBody;
    QByteArray m_baInput;  // received, not yet parsed
    QHash<QString, QString> m_hashHeaders;
    QByteArray m_baPendingName;
    QByteArray m_baPendingValue;
    bool m_bInValue = false;  // the last header callback was a value
    QByteArray m_baBody;
    int m_nMethod = -1;
    Step m_eStage = NeedMore;  // the stage the callbacks reached in this pass
    Failure m_eFailure = NoFailure;
    bool m_bDone = false;  // a request was read whole, or reading failed
};
