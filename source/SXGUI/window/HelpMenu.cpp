// The help menu; see the header.
#include "window/HelpMenu.h"

#include <QAction>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTextBrowser>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>
#include <functional>

#include "desktop/LinuxDesktop.h"
#include "filetypes/ListTexts.h"
#include "filetypes/Theme.h"
#include "window/NetworkProbe.h"
#include "window/SXGUI.h"
#include "window/UpdateCheck.h"
#include "window/WebAddresses.h"

namespace {

constexpr char kProductName[] = "Serlix";

// A modal dialog without parent: a read-only view filled by fill, and OK.
void RunViewDialog(const QString& title, const QString& icon, const QSize& size,
                   const std::function<void(QTextBrowser*)>& fill) {
    // The dialog sits on the stack and owns the view and the buttons, so everything goes when
    // exec() returns. fill runs once, before the dialog is shown, and is not kept afterwards.
    QDialog dialog(nullptr, Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
    dialog.setObjectName(QStringLiteral("helpDialog"));
    dialog.setWindowTitle(title);
    dialog.setWindowIcon(QIcon(icon));
    auto* layout = new QVBoxLayout(&dialog);
    auto* view = new QTextBrowser(&dialog);
    view->setReadOnly(true);
    fill(view);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    layout->addWidget(view);
    layout->addWidget(buttons);
    dialog.resize(size);
    dialog.exec();
}

// The window owns the action; the menu only shows it. The object name comes from the text id, so
// 1044 gives "act1044", and giving an entry another text id also renames the action.
QAction* AddAction(CSXGUI& window, QMenu* menu, int textId, int tipId, const char* icon) {
    auto* action = new QAction(QIcon(QString::fromLatin1(icon)), ListText(textId), &window);
    action->setObjectName(QStringLiteral("act%1").arg(textId));
    action->setStatusTip(ListText(tipId));
    menu->addAction(action);
    return action;
}

// A link to address, or the plain text when no address is set.
QString LinkOrText(const QString& address, const QString& text, const QString& colour) {
    if (address.isEmpty()) {
        return text.toHtmlEscaped();
    }
    // The three values go in with a single arg() call. Chained calls would search the inserted
    // text again, and an address holding "%20" would have that part taken for a place marker.
    // Address and text are escaped here; colour goes in as it is, so it must be a plain colour
    // name or empty.
    return QStringLiteral("<a style=\"color:%1\" href=\"%2\">%3</a>")
        .arg(colour, address.toHtmlEscaped(), text.toHtmlEscaped());
}

}  // namespace

bool CHelpMenu::OffersOnlineManual() {
    // The address first: without it the network is not even probed.
    return !CWebAddresses::Get(kSettingManualUrl).isEmpty() &&
           QLocale::system().name().startsWith(QLatin1String("zh")) && IsNetworkReachable();
}

void CHelpMenu::Build(CSXGUI& window, QToolBar* toolBar) {
    // The window is the parent because adding a menu to the menu bar does not pass on its
    // ownership.
    QMenu* menu = new QMenu(ListText(1048), &window);
    menu->setObjectName(QStringLiteral("menuHelp"));
    // Decided once, while the menu is being built: a connection that comes up later does not add
    // the entry to this menu.
    if (OffersOnlineManual()) {
        auto* manual = new QAction(ListText(1419), &window);
        manual->setShortcut(QKeySequence(QStringLiteral("Ctrl+F1")));
        QObject::connect(manual, &QAction::triggered, &window, &CSXGUI::onActOnlineManual);
        menu->addAction(manual);
    }
    QObject::connect(AddAction(window, menu, 1392, 1392, ":/ICO/Resources/api.png"),
                     &QAction::triggered, &window, &CSXGUI::onActApiHelp);
    QAction* syntax = AddAction(window, menu, 1267, 1268, ":/ICO/Resources/adv_search_help.png");
    // The standard help key is usually F1. About takes the standard "What's this" key, usually
    // Shift+F1, and the manual Ctrl+F1, so the three do not clash.
    syntax->setShortcut(QKeySequence::HelpContents);
    QObject::connect(syntax, &QAction::triggered, &window, &CSXGUI::onActAdvSearchHelp);
    QObject::connect(AddAction(window, menu, 1127, 1128, ":/ICO/Resources/cmd.png"),
                     &QAction::triggered, &window, &CSXGUI::onActCmdHelp);
    QAction* feedback = AddAction(window, menu, 1044, 1045, ":/ICO/Resources/feedback.png");
    // Without an address the entry stays visible but greyed, unlike the manual, which is left out
    // altogether.
    feedback->setEnabled(!CWebAddresses::Get(kSettingFeedbackUrl).isEmpty());
    QObject::connect(feedback, &QAction::triggered, &window, &CSXGUI::onActHelp);
    QAction* about = AddAction(window, menu, 1046, 1047, ":/ICO/Resources/about.png");
    about->setShortcut(QKeySequence::WhatsThis);
    QObject::connect(about, &QAction::triggered, &window, &CSXGUI::onActAbout);
    window.menuBar()->addMenu(menu);
    toolBar->addSeparator();
}

void CHelpMenu::OpenOnlineManual() {
    // The address is looked up again at each click instead of being remembered from Build, and an
    // empty one opens nothing.
    const QString address = CWebAddresses::Get(kSettingManualUrl);
    if (!address.isEmpty()) {
        QDesktopServices::openUrl(QUrl(address));
    }
}

void CHelpMenu::ShowFeedback() {
    const QString address = CWebAddresses::Get(kSettingFeedbackUrl);
    if (address.isEmpty()) {
        return;
    }
    if (!UtilLinux::IsChineseLocale()) {
        QDesktopServices::openUrl(QUrl(address));
        return;
    }
    QMessageBox box;
    box.setWindowTitle(QString::fromUtf8("问题反馈与建议"));
    box.setWindowIcon(QIcon(QStringLiteral(":/ICO/Resources/feedback.png")));
    box.setTextFormat(Qt::RichText);
    // The address is both the link's target and its visible text, so the user can read where it
    // leads before following it.
    box.setText(QString::fromUtf8("<p>欢迎告诉我们您遇到的问题和建议：</p><p>%1</p>")
                    .arg(LinkOrText(address, address, QString())));
    box.exec();
}

void CHelpMenu::ShowApiHelp() {
    RunViewDialog(QStringLiteral("API"), QStringLiteral(":/ICO/Resources/api.png"), QSize(800, 600),
                  [](QTextBrowser* view) {
                      QFile page(QStringLiteral(":/ICO/Resources/api_free.html"));
                      // A page that cannot be opened gives an empty array, so the dialog still
                      // comes up, with a blank view.
                      const QByteArray html =
                          page.open(QIODevice::ReadOnly) ? page.readAll() : QByteArray();
                      view->setHtml(QString::fromUtf8(html));
                  });
}

QString CHelpMenu::AdvSearchHelpText() {
    QString text = ListText(1269) + QLatin1Char('\n');
    // Each row becomes one line of tab, operator, tab, explanation; the first one is "&" followed
    // by text 1270. A new operator needs only another row here.
    const struct {
        const char* op;
        int textId;
    } operators[] = {{"&", 1270}, {"|", 1271}, {"!", 1272}, {"( )", 1273}, {"\" \"", 1274}};
    for (const auto& line : operators) {
        text +=
            QStringLiteral("\t%1\t%2\n").arg(QString::fromLatin1(line.op), ListText(line.textId));
    }
    text += QLatin1Char('\n') + ListText(1275) + QLatin1Char('\n');
    text += QStringLiteral(
        "\t1\ttest | hello\n\t2\ttest | \"hello word\"\n\t3\ttest | \"hello word\" !this\n"
        "\t4\ttest & (hello|\"this is\") !that\n");
    return text;
}

// Set as plain text because HTML would fold the tabs and line breaks of this text into single
// spaces, and its "&" signs would need escaping.
void CHelpMenu::ShowAdvSearchHelp() {
    RunViewDialog(ListText(1267), QStringLiteral(":/ICO/Resources/adv_search_help.png"),
                  QSize(800, 600),
                  [](QTextBrowser* view) { view->setPlainText(AdvSearchHelpText()); });
}

QString CHelpMenu::AboutHtml() {
    // Read at each call, so after a change of theme the next About box has the new link colour.
    const QString colour = CTheme::Instance()->GetColor(ThemeColorRole::LinkText).name();
    const QString product = ListText(1000);
    // A text 1000 that begins with kProductName, in upper or lower case, is replaced by that
    // constant alone, which settles the spelling. Any other text is put in brackets after it:
    // "Suche" gives kProductName followed by " (Suche)".
    const QString name = product.startsWith(QLatin1String(kProductName), Qt::CaseInsensitive)
                             ? QString::fromLatin1(kProductName)
                             : QStringLiteral("%1 (%2)").arg(QLatin1String(kProductName), product);
    const QString site = CWebAddresses::HomePage();
    const bool chinese = UtilLinux::IsChineseLocale();
    const QString siteText =
        chinese ? QString::fromUtf8("访问网站") : QStringLiteral("Visit the web site");
    // All six values are filled in during one pass, so a "%" inside one of them is not taken for a
    // marker. Their order here fixes which number means what; a translation may move the markers
    // but must not renumber them. Text 1060 is HTML, which is why the name is escaped first.
    return ListText(1060).arg(name.toHtmlEscaped(), CUpdateCheck::VersionText(),
                              QStringLiteral("Full-text search for your desktop"),
                              LinkOrText(site, siteText, colour),
                              QStringLiteral("Built with Qt, SQLite, ICU and poppler."),
                              QStringLiteral("Copyright the Serlix developers"));
}

void CHelpMenu::ShowAbout() {
    RunViewDialog(ListText(1046), QStringLiteral(":/ICO/Resources/about.png"), QSize(800, 700),
                  [](QTextBrowser* view) {
                      // Without this the view would try to load a clicked address as its own next
                      // document instead of passing it to the browser.
                      view->setOpenExternalLinks(true);
                      view->setHtml(AboutHtml());
                  });
}
