// How the file-type dialogs read and name a type's index rule: the stored rule
// text read leniently (a text that does not read is "all folders" without
// folders) and the short description of a rule type shown in the lists. Also the
// one-button notice boxes these dialogs show. User-interface thread.
#pragma once

#include <QMessageBox>
#include <QString>

#include "rules/IndexRule.h"

class QWidget;

// The role under which a file-type row keeps its rule's stored text (column 0).
constexpr int kFileTypeRuleRole = Qt::UserRole + 3;

// The rule stored as text; a text that cannot be read gives type 0, no folders.
CIndexRule ReadRule(const QString& text);

// Text 1073 (only listed folders), 1074 (all except listed) or 1075 (all folders).
QString RuleDescription(int ruleType);

// A box with the title text titleId, the message and one button (text 1069).
void ShowNotice(QWidget* parent, QMessageBox::Icon icon, int titleId, const QString& message);
