// The layered codec guess (see TextCodecDetect.h).
#include "TextCodecDetect.h"

#include <uchardet.h>
#include <unicode/ucsdet.h>

#include <QTextCodec>
#include <memory>

#include "EncodingDetector.h"

namespace {

// ICU's guess must be surer than this (percent).
constexpr int kMinIcuConfidence = 60;

// Both the marked and the unmarked verdict give the same codec. Any verdict outside UTF-8 and
// UTF-16 gives null, which sends DetectTextCodec on to uchardet.
QTextCodec* FromDetector(const QByteArray& head) {
    switch (CEncodingDetector().Detect(head.constData(), size_t(head.size()))) {
        case TE_UTF16BE_BOM:
        case TE_UTF16BE:
            return QTextCodec::codecForName("UTF-16BE");
        case TE_UTF16LE_BOM:
        case TE_UTF16LE:
            return QTextCodec::codecForName("UTF-16LE");
        case TE_UTF8_BOM:
        case TE_UTF8:
            return QTextCodec::codecForName("UTF-8");
        default:
            return nullptr;
    }
}

QTextCodec* FromUchardet(const QByteArray& head) {
    std::unique_ptr<uchardet, decltype(&uchardet_delete)> detector(uchardet_new(), uchardet_delete);
    // A non-zero result means uchardet failed on the bytes; the layer then gives no answer instead
    // of a partial guess.
    if (!detector || uchardet_handle_data(detector.get(), head.constData(), head.size()) != 0) {
        return nullptr;
    }
    // Must come before the charset is read: it tells uchardet that no more bytes follow, so it
    // settles its guess.
    uchardet_data_end(detector.get());
    const QByteArray name(uchardet_get_charset(detector.get()));
    // Its UTF answers are the byte-pattern test's business; an empty name finds nothing.
    if (name.isEmpty() || name.toUpper().contains("UTF")) {
        return nullptr;
    }
    // Null when Qt has no codec of that name, so a charset only uchardet knows still leaves ICU
    // its turn.
    return QTextCodec::codecForName(name);
}

QTextCodec* FromIcu(const QByteArray& head) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCharsetDetector, decltype(&ucsdet_close)> detector(ucsdet_open(&status),
                                                                        ucsdet_close);
    if (U_FAILURE(status)) {
        return nullptr;
    }
    // ICU keeps a pointer to these bytes and does not copy them, so head must outlive the
    // detector, as it does here. A failure recorded in status makes the next ICU call do nothing,
    // so one check after both is enough.
    ucsdet_setText(detector.get(), head.constData(), head.size(), &status);
    const UCharsetMatch* match = ucsdet_detect(detector.get(), &status);
    if (U_FAILURE(status) || match == nullptr) {
        return nullptr;
    }
    const int confidence = ucsdet_getConfidence(match, &status);
    const char* name = ucsdet_getName(match, &status);
    // The bound itself is refused: a confidence of 60 gives null, 61 is accepted.
    if (U_FAILURE(status) || confidence <= kMinIcuConfidence || name == nullptr) {
        return nullptr;
    }
    return QTextCodec::codecForName(name);
}

}  // namespace

QTextCodec* DetectTextCodec(const QByteArray& head) {
    // The null default matters: without it Qt answers Latin-1 when there is no byte-order mark,
    // and no later layer would run.
    if (QTextCodec* codec = QTextCodec::codecForUtfText(head, nullptr)) {
        return codec;
    }
    if (QTextCodec* codec = FromDetector(head)) {
        return codec;
    }
    if (QTextCodec* codec = FromUchardet(head)) {
        return codec;
    }
    if (QTextCodec* codec = FromIcu(head)) {
        return codec;
    }
    return QTextCodec::codecForLocale();
}
