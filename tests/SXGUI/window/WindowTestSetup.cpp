// Shared set-up of the window's widget tests (see WindowTestSetup.h).
#include "WindowTestSetup.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QTcpServer>

#include "TestEnvironment.h"
#include "TestLanguagePack.h"
#include "filetypes/Language.h"
#include "service/ServiceName.h"
#include "service/ServiceUnitFile.h"
#include "settings/SettingAccess.h"

namespace sxtest {

// Process-wide preparation for window tests, plus helpers that inspect what a window shows. The
// set-up functions leave state behind for the code under test: a language instance, a unit file,
// an environment variable. The pack must be loaded before the window takes its texts, because
// BoxShows, and DeclineServiceStart through it, recognise a box only by comparing its text with
// PackText.
bool UseTestLanguagePack() {
    if (CLanguage::Instance() != nullptr) {
        return true;
    }
    const QString folder = MakeTempDir(QStringLiteral("language"));
    if (!WriteTestLanguagePack(folder)) {
        return false;
    }
    // Reading one text back proves that the instance serves the pack just written.
    return CLanguage::CreateInstance(nullptr, QStringLiteral("English"), folder) &&
           CLanguage::Instance()->GetText("1166") == PackText(1166);
}

bool InstallServiceStandIn() {
    return WriteUnitFile(IndexServiceName(), QStringLiteral("/nonexistent/sxgui-test-service"));
}

void RemoveServiceStandIn() {
    QFile::remove(UnitFilePath(IndexServiceName()));
}

ModalDriver::Answer DeclineServiceStart(std::function<void(QWidget*)> other) {
    return [other](QWidget* box) {
        if (BoxShows(box, 1165)) {
            ModalDriver::ClickButton(QMessageBox::No)(box);
            return;
        }
        // Calling an empty std::function would throw, and other is empty by default.
        if (other) {
            other(box);
        }
        ModalDriver::Accept(box);
    };
}

void UseFreeHttpPort() {
    // The static's initialiser runs once, so later calls keep the first port.
    static const bool chosen = [] {
        QTcpServer probe;
        // Port 0 lets the system pick a free port; probe releases it when the lambda returns.
        probe.listen(QHostAddress::LocalHost, 0);
        qputenv("SX_RPC_HTTP_PORT", QByteArray::number(probe.serverPort()));
        return true;
    }();
    (void)chosen;
}

bool BoxShows(QWidget* box, int textId) {
    auto* message = qobject_cast<QMessageBox*>(box);
    return message != nullptr && message->text() == PackText(textId);
}

QStringList MenuEntries(QMenu* menu) {
    QStringList texts;
    for (QAction* action : menu->actions()) {
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    return texts;
}

QString StoredSetting(const QString& name) {
    // The preset text tells a missing row from a stored empty value.
    QString value = QStringLiteral("<none>");
    GetSettingValue(name, value);
    return value;
}

}  // namespace sxtest
