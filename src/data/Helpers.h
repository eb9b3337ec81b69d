#pragma once
// Small helpers every window uses: field values to text and numbers, text to a T-SQL literal,
// combo boxes and region trees filled from queries, and the audit log.
// Round trips raise zvk::ServerError on a server failure (shown by DialogService::showError).

#include "ClientDataSet.h"

#include <QString>
#include <QVariant>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QStatusBar;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace zvk {

class TCheckTreeView;

/// Empty for null; otherwise the value's text form (formatDate etc.), trimmed.
QString fnVarToStr(const QVariant &v);
QString fnVarToStr(const Field &f);
/// 0 for null; otherwise the value as a 32-bit integer (DataError when it has no integer form
/// or does not fit).
int fnVarToInt(const QVariant &v);
int fnVarToInt(const Field &f);
/// 0 for null; otherwise the value as a double (DataError when it has no numeric form).
double fnVarToFloat(const QVariant &v);
double fnVarToFloat(const Field &f);

/// A T-SQL literal of the trimmed text: N'...' with every apostrophe doubled, or " NULL " for
/// an empty (or blank) text.
QString fnSqlStr(const QString &text);

/// Text of the "any" combo item and its ID.
inline const QString kAnyItemText = QStringLiteral(" *** ");
inline constexpr int kAnyItemId = -1;
/// Combo item roles: the ID (int) and the text as stored (the shown text is Unicode Georgian).
inline constexpr int kComboIdRole = Qt::UserRole;
inline constexpr int kComboRawTextRole = Qt::UserRole + 1;

/// Refills the combo box from a query on dspExec: optional " *** " item with ID -1 first, then
/// one item per row (text column converted for display, ID column as item data); no selection.
void prFillComboFromSQL(QComboBox *combo, const QString &sql, const QString &idField,
                        const QString &textField, bool addAny);
/// Same with parameters set by name.
void prFillComboFromSQL(QComboBox *combo, const QString &sql, const ParamList &params,
                        const QString &idField, const QString &textField, bool addAny);
/// The ID of a combo item (index -1 or out of range: kAnyItemId).
int comboItemId(const QComboBox *combo, int index);
/// The ID of the current item (kAnyItemId when nothing is selected).
int comboSelectedId(const QComboBox *combo);
/// Selects the item with that ID; false (selection unchanged) when none has it.
bool comboSelectId(QComboBox *combo, int id);

/// Regions and their working departments: the first region row is the root, every further
/// region its child with its departments below.  Only the root is expanded.
void prFillDeptsCheckTree(TCheckTreeView *tree);
/// Same tree without check boxes, every node expanded.  Item ID under Qt::UserRole.
void prFillDeptsTree(QTreeWidget *tree);
/// The first node (depth first) of such a tree whose ID (Qt::UserRole) is `id`; null when none.
QTreeWidgetItem *fnFindTreeNode(QTreeWidget *tree, int id);
/// Makes the node with that ID current and scrolls to it; false (nothing changed) when none has it.
bool prSelectTreeNode(QTreeWidget *tree, int id);
/// The ID of the tree's current node; `fallback` when no node is current.
int fnCurrentTreeId(const QTreeWidget *tree, int fallback);
/// The text of a window's district label: "district:" and the name of `node` (when given).
QString fnDistrictCaption(const QTreeWidgetItem *node);

/// Radio buttons with these captions in `box` (a group box with a layout), named
/// "<box>_<index>", in a button group whose IDs are their indexes; the first is checked.
QButtonGroup *makeRadioGroup(QGroupBox *box, const QStringList &captions);
/// A right-aligned panel "sbListPanel0" of at least 200 pixels added to a status bar.
QLabel *addStatusPanel(QStatusBar *bar);

/// Shows the window's legacy-encoded texts in Unicode Georgian: the window title and the texts
/// of labels, buttons, group boxes, check boxes and radio buttons below root (Unicode texts
/// pass unchanged).
void showLegacyAsUnicode(QWidget *root);

/// One audit-log row for the session's user (provider dspLog).
void prLOG(const QString &stActionCode, const QString &stDescrip);

} // namespace zvk
