// The advanced search guide; see the header.
#include "window/AdvSearchGuide.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "filetypes/ListTexts.h"
#include "filetypes/Theme.h"
#include "window/NewWindowSearch.h"

namespace {

// Turns three lists of words into one operator query and runs it in the main window or a new one.
// The constructor lays out a line edit and a phrase box for each list, and a click on either
// button reaches onClicked. From there CurrentWords copies the widgets into plain data, Build
// makes a query or an error text id from it, and ShowProblem decides whether the query may run.
// JoinWords and Build touch no widget, so they work without a dialog. The separator pattern is
// built on first use and then shared.
const QRegularExpression& Separators() {
    static const QRegularExpression separators(QStringLiteral("[;|\uFF1B]"));
    return separators;
}

// "(term)" for the first term, "&(term)" after it.
void AppendTerm(QString& query, const QString& term) {
    // The text also counts as started when Build has seeded it with the last pattern, so the first
    // word list then gets the "&" too.
    query += query.isEmpty() ? QStringLiteral("(%1)").arg(term) : QStringLiteral("&(%1)").arg(term);
}

}  // namespace

CAdvSearchGuide::CAdvSearchGuide(QWidget* parent, Window window)
    : QDialog(parent, Qt::Dialog | Qt::WindowCloseButtonHint), m_window(std::move(window)) {
    setObjectName(QStringLiteral("advSearchGuide"));
    setWindowTitle(ListText(1399));
    setWindowIcon(QIcon(QStringLiteral(":/ICO/Resources/advace_search_guid.png")));
    auto* layout = new QVBoxLayout(this);
    m_checkWithin = new QCheckBox(ListText(1400), this);
    m_checkWithin->setIcon(QIcon(QStringLiteral(":/ICO/Resources/add.svg")));
    layout->addWidget(m_checkWithin);
    // AddGroup appends through layout(), so the layout above must exist by now; the order of these
    // calls is the order on screen.
    m_editAll = AddGroup(1402, m_phraseAll);
    m_editAny = AddGroup(1404, m_phraseAny);
    m_editNone = AddGroup(1405, m_phraseNone);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Yes | QDialogButtonBox::YesToAll, this);
    QPushButton* here = buttons->button(QDialogButtonBox::Yes);
    CTheme::Bind(here, SearchButton);
    here->setText(ListText(1002));
    QPushButton* newWindow = buttons->button(QDialogButtonBox::YesToAll);
    CTheme::Bind(newWindow, MenuNewSearch);
    newWindow->setText(ListText(1019));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The box's accepted signal stays unconnected: onClicked closes the dialog itself, and only
    // after the query has passed, so a rejected query leaves the words on screen.
    connect(buttons, &QDialogButtonBox::clicked, this, &CAdvSearchGuide::onClicked);
    resize(600, 360);
}

// Hands back both widgets of a group, the edit as the result and the check box through phrase,
// which refers to the caller's member pointer.
QLineEdit* CAdvSearchGuide::AddGroup(int titleId, QCheckBox*& phrase) {
    auto* group = new QGroupBox(ListText(titleId), this);
    auto* column = new QVBoxLayout(group);
    auto* edit = new QLineEdit(group);
    edit->setPlaceholderText(ListText(1403));
    phrase = new QCheckBox(ListText(1401), group);
    CTheme::Bind(phrase, PhraseSearch);
    column->addWidget(edit);
    column->addWidget(phrase);
    layout()->addWidget(group);
    return edit;
}

QString CAdvSearchGuide::JoinWords(const QString& text, bool phrase, const QString& op) {
    QStringList words;
    for (const QString& part : text.split(Separators(), Qt::SkipEmptyParts)) {
        // The split drops only zero-length parts; a part of blanks survives it and is dropped
        // after trimming. With "&" as op, "a; ;b" gives a&b, or "a"&"b" as phrases.
        const QString word = part.trimmed();
        if (!word.isEmpty()) {
            words << (phrase ? QStringLiteral("\"%1\"").arg(word) : word);
        }
    }
    return words.join(op);
}

// With last pattern x, searching within results, all "a;b", any "c;d" and none "e", the text grows
// from (x) to (x)&(a&b), then (x)&(a&b)&(c|d), and ends as (x)&(a&b)&(c|d) !(e).
CAdvSearchGuide::Query CAdvSearchGuide::Build(const Words& words, const QString& lastPattern) {
    const QString all = JoinWords(words.all, words.allPhrase, QStringLiteral("&"));
    const QString any = JoinWords(words.any, words.anyPhrase, QStringLiteral("|"));
    const QString none = JoinWords(words.none, words.nonePhrase, QStringLiteral("|"));
    Query query;
    // The last pattern does not set wordsGiven, which lets callers tell a repeat of the last
    // search from a query with new words.
    if (words.withinResults && !lastPattern.isEmpty()) {
        query.text = QStringLiteral("(%1)").arg(lastPattern);
    }
    for (const QString& term : {all, any}) {
        if (!term.isEmpty()) {
            AppendTerm(query.text, term);
            query.wordsGiven = true;
        }
    }
    if (!none.isEmpty()) {
        // An exclusion needs something to exclude from: a word list or the last pattern, either of
        // which has filled the text by now.
        if (query.text.isEmpty()) {
            query.errorTextId = 1406;
            return query;
        }
        query.text += QStringLiteral(" !(%1)").arg(none);
        query.wordsGiven = true;
    }
    if (query.text.isEmpty()) {
        query.errorTextId = 1407;
    }
    return query;
}

CAdvSearchGuide::Words CAdvSearchGuide::CurrentWords() const {
    Words words;
    words.all = m_editAll->text();
    words.any = m_editAny->text();
    words.none = m_editNone->text();
    words.allPhrase = m_phraseAll->isChecked();
    words.anyPhrase = m_phraseAny->isChecked();
    words.nonePhrase = m_phraseNone->isChecked();
    words.withinResults = m_checkWithin->isChecked();
    return words;
}

// Shows what keeps the query from running; true when something did.
bool CAdvSearchGuide::ShowProblem(const Query& query, bool searchHere) {
    if (query.errorTextId == 1406) {
        QMessageBox::critical(parentWidget(), ListText(1012), ListText(1406), QMessageBox::Ok);
        return true;
    }
    // Searching here needs words beyond the last pattern itself.
    if (query.errorTextId == 1407 || (searchHere && !query.wordsGiven)) {
        QMessageBox::warning(parentWidget(), ListText(1049), ListText(1407), QMessageBox::Ok);
        return true;
    }
    return false;
}

void CAdvSearchGuide::onClicked(QAbstractButton* button) {
    // sender() is the button box only while this runs from its clicked signal; a direct call would
    // leave the pointer null.
    auto* buttons = qobject_cast<QDialogButtonBox*>(sender());
    const QDialogButtonBox::StandardButton which = buttons->standardButton(button);
    if (which != QDialogButtonBox::Yes && which != QDialogButtonBox::YesToAll) {
        return;
    }
    // Read once, so that the query and the fallback below use the same pattern.
    const QString last = m_window.lastPattern();
    const Query query = Build(CurrentWords(), last);
    const bool searchHere = which == QDialogButtonBox::Yes;
    if (ShowProblem(query, searchHere)) {
        return;
    }
    if (searchHere) {
        m_window.searchHere(query.text);
    } else {
        // Without new words the text is only the last pattern in parentheses, so the new window
        // gets the bare pattern instead.
        CNewWindowSearch::Start(CNewWindowSearch::Arguments(
            query.wordsGiven ? query.text : last, m_window.lastDir(), m_window.lastExts(), 2));
    }
    accept();
}
