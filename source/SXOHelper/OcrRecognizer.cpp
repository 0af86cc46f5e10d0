// The recognition step: engine creation on first use, then one image per call.
#include "OcrRecognizer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <algorithm>

#include "GpuProbe.h"
#include "OcrLiteApi.h"
#include "OcrModels.h"
#include "OcrOptions.h"
#include "log/Logger.h"
#include "system/SystemUtil.h"

namespace {

// The recogniser's dictionary (its form is the recogniser's).
constexpr char kDictionaryResource[] = ":/modelcpp/dict/chs.txt";
// Blob indices of the three networks: detector, classifier, recogniser.
constexpr int kDetInput = 0, kDetOutput = 230;
constexpr int kClsInput = 0, kClsOutput = 150;
constexpr int kRecInput = 0, kRecOutput = 126;

// The caller passes its own __LINE__, so the log shows the place of the event and not this
// wrapper.
void RecognizerLog(int targets, int line, const QString& message) {
    WriteLog(targets, "mainReal", line, message);
}

// Process-wide, under the engine mutex; kept until the process ends.
struct EngineState {
    // Kept apart from engine, so a failed engine creation does not read the options and the locale
    // again with the next image.
    bool prepared = false;
    OcrDetectOptions options{};
    bool keepCarriageReturns = false;
    OcrHandle engine = nullptr;
};

// Built on first use and returned without a lock: hold EngineMutex() for as long as the reference
// is used.
EngineState& State() {
    static EngineState state;
    return state;
}

QMutex& EngineMutex() {
    static QMutex mutex;
    return mutex;
}

// The system locale is read once here, so a later change of it has no effect while the process
// runs.
void Prepare(EngineState& state) {
    state.options = OcrHelperOptions();
    state.keepCarriageReturns = KeepsCarriageReturns(QLocale::system());
    state.prepared = true;
}

QByteArray ReadDictionary() {
    QFile file(kDictionaryResource);
    if (!file.open(QIODevice::ReadOnly)) {
        RecognizerLog(LOG_ALL, __LINE__,
                      QString("Could not read the dictionary %1").arg(kDictionaryResource));
        return QByteArray();
    }
    return file.readAll();
}

OcrHandle CreateEngine() {
    const int threads = OcrThreadCount(GetCoreCount());
    // Kept in a local because roncInit gets a bare pointer into it, which must stay valid for the
    // whole call.
    const QByteArray dictionary = ReadDictionary();
    const int gpuIndex = ChooseOcrGpuIndex();
    const OcrModelBlocks& models = EmbeddedOcrModels();
    // Each block holds a whole network: it is both the structure and the weights;
    // the recogniser's second block is its one-thread form.
    OcrHandle engine = roncInit(models.det, models.det, kDetInput, kDetOutput, models.cls,
                                models.cls, kClsInput, kClsOutput, models.rec, models.recOneThread,
                                kRecInput, kRecOutput, dictionary.constData(), threads, gpuIndex);
    if (!engine) {
        RecognizerLog(LOG_ALL, __LINE__, "Could not create the OCR engine");
        return nullptr;
    }
    // The index is logged plus one, so -1 shows as GPU 0 and index 0 as GPU 1.
    RecognizerLog(LOG_ALL, __LINE__,
                  QString("OCR engine created, GPU %1, threads %2").arg(gpuIndex + 1).arg(threads));
    return engine;
}

// Needs a created engine. Result and length are read back from the same handle, so all three calls
// belong under one hold of the engine mutex.
QString Detect(const EngineState& state, const QByteArray& imageData) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(imageData.constData());
    if (!roncDetect(state.engine, bytes, imageData.size(), &state.options)) {
        return QString();
    }
    const char* result = roncGetResult(state.engine);
    if (!result) {
        return QString();
    }
    QString text = QString::fromUtf8(result, roncGetLen(state.engine));
    if (!state.keepCarriageReturns) {
        text.remove(QChar(u'\r'));
    }
    return text;
}

}  // namespace

int OcrThreadCount(int coreCount) {
    // Integer division rounds down before the clamp: 4 cores give 1, raised to 2; 16 give 6; 40
    // give 16, cut to 12.
    return std::clamp(coreCount * 40 / 100, 2, 12);
}

bool KeepsCarriageReturns(const QLocale& locale) {
    // Rebuilding the locale drops the script it carries, so Qt picks the usual one: Chinese with
    // China gives Simplified Han, with Taiwan Traditional Han.
    return QLocale(locale.language(), locale.country()).script() == QLocale::SimplifiedHanScript;
}

QString recognizeImage(const QByteArray& imageData) {
    QMutexLocker lock(&EngineMutex());
    EngineState& state = State();
    if (!state.prepared) {
        Prepare(state);
    }
    if (!state.engine) {
        state.engine = CreateEngine();
        if (!state.engine) {
            return QString();
        }
    }
    // Started once the engine exists, so the logged time leaves out its creation.
    QElapsedTimer timer;
    timer.start();
    const QString text = Detect(state, imageData);
    RecognizerLog(LOG_STDOUT, __LINE__, QString("OCR took %1 ms").arg(timer.elapsed()));
    return text;
}
