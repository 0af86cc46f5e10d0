// A task's index connection and its failure handling; see IndexTaskConnection.h.
#include "search/IndexTaskConnection.h"

#include <exception>

#include "log/Logger.h"
#include "store/IdxSQLite3DB.h"
#include "store/IdxSQLite3Exception.h"

CIndexTaskConnection::CIndexTaskConnection(std::shared_ptr<CIndexConnectionPool> pool)
    : pool(std::move(pool)) {}

void CIndexTaskConnection::Run(
    const QString& indexFile, const std::function<void(CIdxSQLite3DB&)>& work,
    const std::function<QString(const CIdxSQLite3Exception&)>& failureText) {
    // Declared outside the try block so that the lease outlives a failure and can still be handed
    // to Give below.
    CIndexConnectionPool::Lease lease;
    bool healthy = false;
    try {
        lease = pool->Take();
        pool->OpenIfNeeded(lease);
        work(*lease.db);
        // Reached only when taking, opening and the work all returned normally; any exception
        // leaves it false.
        healthy = true;
    } catch (const CIdxSQLite3Exception& e) {
        SX_LOG(failureText(e));
    } catch (const std::exception& e) {
        SX_LOG(QStringLiteral("An index task of %1 failed: %2")
                   .arg(indexFile, QString::fromUtf8(e.what())));
    } catch (...) {
        SX_LOG(QStringLiteral("An index task of %1 failed.").arg(indexFile));
    }
    // Runs after success and failure alike. If Take or the opening threw, healthy is false and
    // Give returns before it touches the idle list.
    pool->Give(std::move(lease), healthy);
}
