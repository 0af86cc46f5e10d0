// See NativeHelper.h.
#include "NativeHelper.h"

#include <unistd.h>

#include <QApplication>
#include <QStringList>

#include "ChooserSegment.h"
#include "NativeProcess.h"
#include "shm/ShareMemMgr.h"

// Serves one request from the segment named by the first argument and puts the answer back into
// that same segment. The exits with -1 come before anything is written; once the segment is
// accepted, each path writes an answer and returns 0, with any failure told only by the error code
// inside the answer.
int RunNativeHelper(int argc, char** argv) {
    // Never run with borrowed rights: the dialog would browse with them.
    if (::getuid() != ::geteuid() || ::getgid() != ::getegid()) {
        return -1;
    }
    // Must exist before the dialog's widgets, and before the arguments are read, as Qt takes its
    // own options out of them.
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() < 2) {
        return -1;
    }
    CShareMemMgr segment;
    if (!segment.openByName(arguments.at(1)) || !IsChooserSegment(segment)) {
        return -1;
    }
    QVariantMap request;
    if (!readRequest(segment, request)) {
        writeResponse(segment, QVariantMap(), kChooserNoMethod);
        return 0;
    }
    CNativeProcess process;
    QVariantMap result;
    const int error = process.execute(request, result);
    writeResponse(segment, result, error);
    return 0;
}
