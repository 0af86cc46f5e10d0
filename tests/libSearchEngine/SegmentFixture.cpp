// Writes the fixture segmentation folder (see SegmentFixture.h).
#include "SegmentFixture.h"

#include <QDir>

#include "TestEnvironment.h"

namespace sxtest {

namespace {

const char kMainDict[] =
    "北京 100 ns\n北京大学 50 nt\n大学 80 n\n大学生 20 n\n学生 90 n\n生活 60 n\n"
    "中华 40 nz\n人民 100 n\n我 200 r\n是 300 v\n的 500 uj\n";
const char kUserDict[] = "共和国\n";
// 张 begins, 小 continues, 明 ends a word; M and E cannot start one.
const char kHmm[] =
    "start\tB\t-0.5\nstart\tM\t-3.14e+100\nstart\tE\t-3.14e+100\nstart\tS\t-1.0\n"
    "trans\tB\tM\t-1.0\ntrans\tB\tE\t-0.5\ntrans\tM\tM\t-1.5\ntrans\tM\tE\t-0.3\n"
    "trans\tE\tB\t-0.7\ntrans\tE\tS\t-0.7\ntrans\tS\tB\t-0.7\ntrans\tS\tS\t-0.7\n"
    "emit\tB\t张\t-1.0\nemit\tM\t小\t-1.0\nemit\tE\t明\t-1.0\n"
    "emit\tS\t张\t-5.0\nemit\tS\t小\t-5.0\nemit\tS\t明\t-5.0\n";
const char kIdf[] = "北京 5.0\n大学 6.0\n生活 3.0\n学生 4.0\n人民 2.0\n中华 8.0\n";
const char kStopWords[] = "的\n是\n我\n人民\n，\n";

}  // namespace

QString MakeSegmentFixture(const QString& name) {
    const QDir dir(MakeTempDir(name));
    WriteFile(dir.filePath("dict.txt"), kMainDict);
    WriteFile(dir.filePath("user.dict.utf8"), kUserDict);
    WriteFile(dir.filePath("hmm_model.utf8"), kHmm);
    WriteFile(dir.filePath("idf.txt"), kIdf);
    WriteFile(dir.filePath("stop_words.utf8"), kStopWords);
    return dir.path();
}

}  // namespace sxtest
