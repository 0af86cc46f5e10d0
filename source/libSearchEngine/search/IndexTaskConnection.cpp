// A task's own index connection and its failure handling; see IndexTaskConnection.h.
#include "search/IndexTaskConnection.h"

#include <exception>

#include "log/Logger.h"
#include "store/IdxSQLite3DB.h"
#include "store/IdxSQLite3Exception.h"
#include "store/IndexFormat.h"

void RunOnOwnConnection(std::unique_ptr<CIdxSQLite3DB>& connection, const QString& indexFile,
                        const std::function<void(CIdxSQLite3DB&)>& work,
                        const std::function<QString(const CIdxSQLite3Exception&)>& failureText) {
    try {
        connection = std::make_unique<CIdxSQLite3DB>();
        OpenIndexDatabase(*connection, indexFile, true, true);
        work(*connection);
    } catch (const CIdxSQLite3Exception& e) {
        SX_LOG(failureText(e));
    } catch (const std::exception& e) {
        SX_LOG(QStringLiteral("An index task of %1 failed: %2")
                   .arg(indexFile, QString::fromUtf8(e.what())));
    } catch (...) {
        SX_LOG(QStringLiteral("An index task of %1 failed.").arg(indexFile));
    }
}
