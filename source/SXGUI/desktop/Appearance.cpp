// Desktop detection and the application's look (see Appearance.h).
#include "desktop/Appearance.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QStringList>

#include "settings/SettingAccess.h"
#include "settings/SettingNames.h"
#include "system/SystemUtil.h"

namespace UtilGui {
namespace {

// gsettings answers at once; a desktop that hangs must not hold the window back.
constexpr int kGsettingsTimeoutMs = 2000;
constexpr int kSheetPointSize = 10;
constexpr int kPlainPointSize = 9;

// The name is in lower case and the comparison is case-sensitive, so word must be lower case too.
bool ProductNameHas(const char* word) {
    return GetLowerProductName().contains(QLatin1String(word));
}

// The gsettings question of this desktop; empty when it is not asked.
QStringList DarkThemeQuestion() {
    if (IsUos() || IsDeepin()) {
        return {"get", "com.deepin.dde.appearance", "gtk-theme"};
    }
    // Asked before Ubuntu, because a name such as "ubuntu kylin" holds both words and gets the
    // Kylin question. A Kylin server falls through and is asked nothing, unless its name also says
    // ubuntu.
    if (IsKylin() && !IsServer()) {
        return {"get", "org.ukui.style", "style-name"};
    }
    if (IsUbuntu()) {
        return {"get", "org.gnome.desktop.interface", "gtk-theme"};
    }
    return {};
}

}  // namespace

bool IsServer() {
    return ProductNameHas("server");
}
bool IsKylin() {
    return ProductNameHas("kylin");
}
bool IsUos() {
    return ProductNameHas("uos ");
}
bool IsDeepin() {
    return ProductNameHas("deepin");
}
bool IsUbuntu() {
    return ProductNameHas("ubuntu");
}

bool IsSystemDarkTheme() {
    const QStringList question = DarkThemeQuestion();
    if (question.isEmpty()) {
        return false;
    }
    const QByteArray answer = RunProcess("gsettings", question, kGsettingsTimeoutMs);
    // gsettings prints the theme name in quotes, such as 'Yaru-dark', so the word is searched for
    // and not compared. An empty answer holds no "dark" and counts as light.
    return QString::fromUtf8(answer.trimmed()).contains("dark", Qt::CaseInsensitive);
}

int GetSavedTheme() {
    QString saved;
    if (GetSettingValue(kSettingUiTheme, saved)) {
        const int style = saved.toInt();
        // A saved "7" is out of range and leaves the choice to the desktop, while "abc" becomes 0
        // and is returned as a style.
        if (style >= 0 && style <= 2) {
            return style;
        }
    }
    return IsSystemDarkTheme() ? 2 : 1;
}

void ApplyStyleSheet(const QString& qssPath, const QString& fontFamily) {
    QString text;
    QFont font;
    qreal pointSize = kPlainPointSize;
    if (ReadStyleSheet(qssPath, text)) {
        qApp->setStyleSheet(text);
        // Only family and size are replaced below; the font's other properties, such as its
        // weight, stay those of the application font.
        font = QApplication::font();
        pointSize = kSheetPointSize;
    } else {
        qApp->setStyleSheet(QString());
    }
    font.setFamily(fontFamily);
    font.setPointSizeF(pointSize);
    QApplication::setFont(font);
}

bool ReadStyleSheet(const QString& qssPath, QString& text) {
    QFile file(qssPath);
    // On false, text keeps what the caller had in it.
    if (qssPath.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray bytes = file.readAll();
    // The cut is made on the bytes before decoding, which cannot split a character, since UTF-8
    // uses no zero byte inside a longer sequence. Without a zero byte, indexOf gives -1 and the
    // whole file is taken.
    const int end = bytes.indexOf('\0');
    text = QString::fromUtf8(end < 0 ? bytes : bytes.left(end));
    return true;
}

QString GetSystemFontFamily() {
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

}  // namespace UtilGui
