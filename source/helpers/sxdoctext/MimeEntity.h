// One MIME entity (a mail, a web archive, or a part of either) parsed into its
// headers, its transfer-decoded body and its child parts; the mail and web-archive
// readers walk the tree. Value type, built once, read on one thread.
//
// Format read (RFC 5322, 2045-2047): header lines "Name: value" up to the first
// empty line (CRLF or LF), continued by lines that start with a space or tab; an
// mbox "From " line before them is skipped. Content-Type "type/subtype; name=value;
// name="quoted value"". multipart/* bodies are split on lines "--boundary" up to
// "--boundary--"; a message/rfc822 body is itself an entity. Content-Transfer-
// Encoding base64 and quoted-printable are decoded, anything else is taken as is.
// Header values may hold RFC 2047 encoded words "=?charset?B|Q?text?=".
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CMimeEntity {
public:
    // Parses `bytes`; false when they do not start with a header line. Parts nested
    // deeper than maxDepth are kept as opaque bodies.
    bool Parse(std::string_view bytes, int maxDepth);

    // The first header of that name (case-insensitive), unfolded, not decoded.
    std::string Header(std::string_view name) const;
    // The same with encoded words decoded to UTF-8 (and 8-bit text read as UTF-8
    // when valid, else by guess).
    std::string DecodedHeader(std::string_view name) const;

    // "type/subtype" in lower case; "text/plain" when none is given.
    const std::string& MediaType() const { return m_mediaType; }
    // A Content-Type parameter (name in lower case), unquoted; empty when absent.
    std::string Param(std::string_view name) const;
    bool IsMultipart() const { return m_mediaType.rfind("multipart/", 0) == 0; }
    bool IsAttachment() const;

    const std::string& Body() const { return m_body; }
    const std::vector<CMimeEntity>& Parts() const { return m_parts; }

private:
    // A part of a multipart body: its header block may be missing (text/plain then).
    void ParsePart(std::string_view bytes, int maxDepth);
    void ParseBody(std::string_view body, int maxDepth);
    size_t ReadHeaders(std::string_view bytes);
    void ReadContentType();
    void SplitMultipart(std::string_view body, int maxDepth);
    void DecodeBody(std::string_view body);

    std::vector<std::pair<std::string, std::string>> m_headers;
    std::vector<std::pair<std::string, std::string>> m_params;
    std::string m_mediaType = "text/plain";
    std::string m_body;
    std::vector<CMimeEntity> m_parts;
};
