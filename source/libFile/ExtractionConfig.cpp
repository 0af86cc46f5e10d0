// Helper program paths and waits of document text access (see ExtractionConfig.h).
#include "ExtractionConfig.h"

#include <QByteArray>

#include "core/AppPath.h"
#include "core/OcrLimits.h"

namespace {

// How much longer than the helper's own limit an answer is waited for.
constexpr int kOcrAnswerMarginMs = 60000;

QString ProgramPath(const char* variable, const char* name) {
    const QString override = QString::fromLocal8Bit(qgetenv(variable));
    return override.isEmpty() ? JoinPath(GetProgramDir(), QString::fromLatin1(name), false)
                              : override;
}

int WaitMs(const char* variable, int defaultMs) {
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(variable, &ok);
    return ok && value > 0 ? value : defaultMs;
}

}  // namespace

QString OfficeExtractorProgram() {
    static const QString path = ProgramPath("SX_DOCTEXT_PROGRAM", kOfficeExtractorName);
    return path;
}

QString SpecialExtractorProgram() {
    static const QString path = ProgramPath("SX_FORMATHELPER_PROGRAM", kSpecialExtractorName);
    return path;
}

QString OcrHelperProgram() {
    static const QString path = ProgramPath("SX_OCR_HELPER_PROGRAM", kOcrHelperName);
    return path;
}

int ExtractorStartWaitMs() {
    static const int ms = WaitMs("SX_EXTRACT_START_WAIT_MS", 30000);
    return ms;
}

int ExtractorFinishWaitMs() {
    static const int ms = WaitMs("SX_EXTRACT_FINISH_WAIT_MS", 180000);
    return ms;
}

int OcrConnectWaitMs() {
    static const int ms = WaitMs("SX_OCR_CONNECT_WAIT_MS", 10000);
    return ms;
}

int OcrStartWaitMs() {
    // The helper is given 3.5 s to come up and 6.5 s more to accept.
    static const int ms = WaitMs("SX_OCR_START_WAIT_MS", 3500 + 6500);
    return ms;
}

int OcrCheckIntervalMs() {
    static const int ms = WaitMs("SX_OCR_CHECK_INTERVAL_MS", 5000);
    return ms;
}

int OcrAnswerWaitMs(bool pdf) {
    // A PDF is recognised page by page, within the helper's limits for one document;
    // the margin covers the helper's start and a busy machine.
    static const int pdfMs = WaitMs("SX_OCR_PDF_WAIT_MS", kMaxPdfOcrMs + kOcrAnswerMarginMs);
    static const int imageMs = WaitMs("SX_OCR_IMAGE_WAIT_MS", 330000);
    return pdf ? pdfMs : imageMs;
}
