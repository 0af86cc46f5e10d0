// The helper processes this program started for document text access, kept by PID
// so that the index service can end exactly those when it stops: the extractor
// programs running right now, and the OCR helper when this program started it.
// No process is ever ended by name; a PID is ended only while /proc still shows it
// running the program recorded with it (a reused PID is left alone).
// Any thread; the registry is process-wide behind one mutex.
#pragma once

#include <QString>
#include <QtGlobal>

// Keeps an extractor that has started, until it is forgotten again.
void RegisterExtractorProcess(qint64 pid, const QString& program);
void ForgetExtractorProcess(qint64 pid);

// SIGKILL to every registered extractor still running; the number ended.
int EndRunningExtractors();

// Records the OCR helper this program started.
void RecordStartedOcrHelper(qint64 pid, const QString& program);

// Ends the OCR helper when this program started it and it still runs; true when
// one was ended.
bool EndStartedOcrHelper();
