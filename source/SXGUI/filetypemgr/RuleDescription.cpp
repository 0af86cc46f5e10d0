// Reading and naming index rules in the file-type dialogs (see RuleDescription.h).
#include "filetypemgr/RuleDescription.h"

#include "filetypes/ListTexts.h"

CIndexRule ReadRule(const QString& text) {
    CIndexRule rule;
    rule.FromXml(text);  // a text that does not read leaves the rule as made
    return rule;
}

QString RuleDescription(int ruleType) {
    switch (ruleType) {
        case IndexRuleInclude:
            return ListText(1073);
        case IndexRuleExclude:
            return ListText(1074);
        default:
            return ListText(1075);
    }
}

void ShowNotice(QWidget* parent, QMessageBox::Icon icon, int titleId, const QString& message) {
    QMessageBox box(icon, ListText(titleId), message, QMessageBox::NoButton, parent);
    box.addButton(ListText(1069), QMessageBox::AcceptRole);
    box.exec();
}
