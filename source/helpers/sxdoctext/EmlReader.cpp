// Mail text (see EmlReader.h). One call, one thread.
#include "EmlReader.h"

#include "MimeEntity.h"
#include "MimeText.h"
#include "TextBuilder.h"

namespace {

// Flattens a parsed mail into selected headers, a blank line and the body text. AppendMail and
// AppendBody call each other, hence this early declaration: an enclosed message is again a mail
// with headers of its own. All levels write to one builder, and AppendBody adds nothing more once
// that is full.
void AppendBody(const CMimeEntity& entity, const OfficeTextOptions& options, CTextBuilder& out);

void AppendMail(const CMimeEntity& mail, const OfficeTextOptions& options, CTextBuilder& out) {
    static const char* const kHeaders[] = {"From", "To", "Cc", "Subject", "Date"};
    for (const char* name : kHeaders) {
        const std::string value = mail.DecodedHeader(name);
        if (value.empty()) {
            continue;
        }
        out.Append(std::string(name) + ": " + value);
        out.LineBreak();
    }
    out.LineBreak();
    AppendBody(mail, options, out);
}

// The version of an alternative to read: plain text when it holds any, else HTML,
// else the richest (last) one.
const CMimeEntity* ChooseAlternative(const CMimeEntity& alternative) {
    const CMimeEntity* html = nullptr;
    for (const CMimeEntity& part : alternative.Parts()) {
        // A plain part holding only white space does not count, so the HTML version can still be
        // chosen.
        if (part.MediaType() == "text/plain" &&
            part.Body().find_first_not_of(" \t\r\n") != std::string::npos) {
            return &part;
        }
        // Keeps the first HTML part but goes on looking, as a later plain part still wins.
        if (part.MediaType() == "text/html" && !html) {
            html = &part;
        }
    }
    if (html) {
        return html;
    }
    // The result points into the entity's own parts; it is null when there are none.
    return alternative.Parts().empty() ? nullptr : &alternative.Parts().back();
}

void AppendBody(const CMimeEntity& entity, const OfficeTextOptions& options, CTextBuilder& out) {
    if (out.IsFull()) {
        return;
    }
    // Tested before IsAttachment, so an enclosed mail is read even if it is marked as an
    // attachment.
    if (entity.MediaType() == "message/rfc822") {
        for (const CMimeEntity& inner : entity.Parts()) {
            AppendMail(inner, options, out);
        }
        return;
    }
    if (entity.MediaType() == "multipart/alternative") {
        if (const CMimeEntity* chosen = ChooseAlternative(entity)) {
            AppendBody(*chosen, options, out);
        }
        return;
    }
    if (entity.IsMultipart()) {
        for (const CMimeEntity& part : entity.Parts()) {
            AppendBody(part, options, out);
        }
        return;
    }
    if (!IsTextPart(entity) || entity.IsAttachment()) {
        return;
    }
    std::string text;
    AppendPartText(entity, options, text);
    out.Append(text);
    out.EndLineIfOpen();
}

}  // namespace

bool EmlToText(const std::string& bytes, const OfficeTextOptions& options, std::string& utf8Text) {
    CMimeEntity mail;
    if (!mail.Parse(bytes, options.maxDepth)) {
        return false;
    }
    CTextBuilder out(options);
    AppendMail(mail, options, out);
    // Appends to what utf8Text already holds; a failed Parse adds nothing.
    utf8Text += out.Take();
    return true;
}
