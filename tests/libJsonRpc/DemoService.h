// A JSON-RPC service made for the dispatch, provider and server tests: overloads,
// every result shape, out parameters, conversions, a delayed answer, a call that
// waits in a nested event loop, broadcasts, and members that must NOT be callable
// (a signal, protected and private slots, a parameter of an unregistered type).
// Served as "demo.service" (a dotted name: the method is the text after the last
// "."). Test thread.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include "QJsonRpcService.h"

class CUnregisteredType;

namespace sxtest {

class CDemoService : public QJsonRpcService {
    Q_OBJECT
    Q_CLASSINFO("serviceName", "demo.service")
public:
    explicit CDemoService(QObject* parent = nullptr) : QJsonRpcService(parent) {}

    using QJsonRpcService::dispatch;  // the tests call it directly

    QJsonRpcServiceRequest kept;  // the request of the last delayed call
    int pings = 0;                // notifications taken by ping()
    int hiddenCalls = 0;          // calls that reached a member peers must not call
    bool releaseWait = false;     // ends waitForRelease()
    int waits = 0;                // calls of waitForRelease() begun

public Q_SLOTS:
    int add(int a, int b) { return a + b; }
    QString join(int n, const QString& s) { return QString::number(n) + ':' + s; }
    // Two overloads without "QVariant": the later one (int) is tried first.
    QString pick(const QString& text) { return "string:" + text; }
    QString pick(int number) { return "int:" + QString::number(number); }
    // With "QVariant" in one: the int form is tried first whatever the order.
    QString either(const QVariant& value) { return "variant:" + value.toString(); }
    QString either(int number) { return "int:" + QString::number(number); }
    void nothing() {}
    QVariantMap map() { return {{"k", 1}, {"name", "x"}}; }
    QStringList list() { return {"a", "b"}; }
    void outOnly(int& value) { value = 42; }
    int withOut(int in, int& out) {
        out = in * 10;
        return in + 1;
    }
    QString bytes(const QByteArray& data) { return QString::fromLatin1(data); }
    QString when(const QDateTime& time) { return time.toString(Qt::ISODate); }
    QString anything(const QVariant& value) { return value.toString(); }
    void opaque(CUnregisteredType* value) {
        Q_UNUSED(value);
        ++hiddenCalls;
    }
    void delayed() {
        beginDelayedResponse();
        kept = currentRequest();
    }
    // Answers the kept delayed request with value.
    bool answerKept(int value) { return kept.respond(QVariant(value)); }
    void ping() { ++pings; }
    void broadcast(const QString& text) { emit notifyConnectedClients("demo.event", {text}); }
    // Waits in a nested event loop (as a blocking call would) until releaseWait.
    bool waitForRelease();

Q_SIGNALS:
    void changed(int value);

protected Q_SLOTS:
    void hiddenProtected() { ++hiddenCalls; }

private Q_SLOTS:
    void hiddenPrivate() { ++hiddenCalls; }
};

// A service without class info: registered as "sxtest::cplainservice".
class CPlainService : public QJsonRpcService {
    Q_OBJECT
public:
    using QJsonRpcService::QJsonRpcService;

public Q_SLOTS:
    QString hello() { return "plain"; }
};

// A second service that claims the demo service's name.
class CImpostorService : public QJsonRpcService {
    Q_OBJECT
    Q_CLASSINFO("serviceName", "demo.service")
public:
    using QJsonRpcService::QJsonRpcService;

public Q_SLOTS:
    int add(int, int) { return -1; }
};

}  // namespace sxtest
