// Two network namespaces of this test run, "A" and "B", joined by a veth pair with
// private addresses of their own (kAddressA/30 in A, kAddressB/30 in B) and
// loopback up in both; no other link, so their traffic reaches nothing but each
// other. Names carry this process's id. The destructor ends every process still
// running in them (only this test starts any) and deletes them, which deletes the
// veth pair too. Needs root; made and destroyed on the test thread.
#pragma once

#include <QString>
#include <QStringList>

namespace sxtest {

class NetworkNamespaces {
public:
    static constexpr char kAddressA[] = "10.201.0.1";
    static constexpr char kAddressB[] = "10.201.0.2";

    NetworkNamespaces();
    ~NetworkNamespaces();
    NetworkNamespaces(const NetworkNamespaces&) = delete;
    NetworkNamespaces& operator=(const NetworkNamespaces&) = delete;

    // Why namespaces cannot be made here (not root, no `ip`, `ip netns` refused),
    // or empty when they can.
    static QString Unusable();
    // Makes both namespaces and the link; false with why filled when a step failed.
    bool Create(QString& why);

    QString NameA() const { return m_nameA; }
    QString NameB() const { return m_nameB; }
    QString VethA() const { return m_vethA; }

    // Runs `ip args...` (bounded); false with its error output in why.
    static bool Ip(const QStringList& args, QString& why);

private:
    void EndProcessesIn(const QString& name) const;

    QString m_nameA;
    QString m_nameB;
    QString m_vethA;
    QString m_vethB;
    QStringList m_made;
};

}  // namespace sxtest
