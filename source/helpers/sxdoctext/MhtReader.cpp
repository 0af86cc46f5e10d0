// Web-archive text (see MhtReader.h). One call, one thread.
#include "MhtReader.h"

#include "HtmlReader.h"
#include "MimeEntity.h"
#include "MimeText.h"

namespace {

// Depth-first, an entity before its parts. The id is compared as written, angle brackets included.
// An entity without the header gives an empty string, which an empty id would match, hence the
// caller's check for an empty start.
const CMimeEntity* FindByContentId(const CMimeEntity& entity, const std::string& id) {
    if (entity.Header("content-id") == id) {
        return &entity;
    }
    for (const CMimeEntity& part : entity.Parts()) {
        if (const CMimeEntity* found = FindByContentId(part, id)) {
            return found;
        }
    }
    return nullptr;
}

// Expects mediaType in lower case, the form ReadContentType stores.
const CMimeEntity* FirstOfType(const CMimeEntity& entity, const std::string& mediaType) {
    if (entity.MediaType() == mediaType) {
        return &entity;
    }
    for (const CMimeEntity& part : entity.Parts()) {
        if (const CMimeEntity* found = FirstOfType(part, mediaType)) {
            return found;
        }
    }
    return nullptr;
}

bool AppendTextParts(const CMimeEntity& entity, const OfficeTextOptions& options,
                     std::string& utf8Text) {
    bool any =
        !entity.IsMultipart() && IsTextPart(entity) && AppendPartText(entity, options, utf8Text);
    for (const CMimeEntity& part : entity.Parts()) {
        // The recursive call stands left of || so that it runs even when any is already true;
        // swapped, text after the first part found would be lost.
        any = AppendTextParts(part, options, utf8Text) || any;
    }
    return any;
}

}  // namespace

bool MhtToText(const std::string& bytes, const OfficeTextOptions& options, std::string& utf8Text) {
    CMimeEntity archive;
    if (!archive.Parse(bytes, options.maxDepth)) {
        return HtmlToText(bytes, options, utf8Text);
    }
    const std::string start = archive.Param("start");
    const CMimeEntity* page = start.empty() ? nullptr : FindByContentId(archive, start);
    // A start part that is missing or not HTML falls back to the first HTML part in document
    // order.
    if (!page || page->MediaType() != "text/html") {
        page = FirstOfType(archive, "text/html");
    }
    if (page) {
        return AppendPartText(*page, options, utf8Text);
    }
    return AppendTextParts(archive, options, utf8Text);
}
