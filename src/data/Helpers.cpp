/*
 * Shared helpers for windows. They convert values to text, numbers and SQL literals, fill combos
 * and region/department trees from dataset queries, write the action log, and handle tree items,
 * radio groups and status panels. Combo and tree items carry the record id as item data, which the
 * lookup helpers (comboItemId, fnFindTreeNode, fnCurrentTreeId) read back. Legacy-encoded texts
 * are converted with fnGeoToUnicode before display.
 */
#include "Helpers.h"

#include "CheckTreeView.h"
#include "GeoText.h"
#include "Session.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QRadioButton>
#include <QStatusBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <cmath>
#include <functional>
#include <limits>

namespace zvk {

QString fnVarToStr(const QVariant &v)
{
    // Same text as valueToText() but trimmed at both ends.
    return valueToText(v).trimmed();
}

QString fnVarToStr(const Field &f)
{
    return fnVarToStr(f.value());
}

namespace {

// The field's value as a 32-bit integer; the error names the field when it has a name.
int toInt32(const Field &f)
{
    // A null field reads as 0 here. A value such as 3000000000 exceeds the int maximum 2147483647
    // and raises "'3000000000' is not a valid integer value for field 'X'".
    const qint64 n = f.asInteger();
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) {
        QString message = QStringLiteral("'%1' is not a valid integer value").arg(valueToText(f.value()));
        if (!f.name().isEmpty())
            message += QStringLiteral(" for field '%1'").arg(f.name());
        throw DataError(message);
    }
    return int(n);
}

} // namespace

int fnVarToInt(const QVariant &v)
{
    if (isNullValue(v))
        return 0;
    // The wrapping Field has no name, so the error message carries no field suffix.
    return toInt32(Field(QString(), valueTypeOf(v), v));
}

int fnVarToInt(const Field &f)
{
    return f.isNull() ? 0 : toInt32(f);
}

double fnVarToFloat(const QVariant &v)
{
    if (isNullValue(v))
        return 0;
    return Field(QString(), valueTypeOf(v), v).asFloat();
}

double fnVarToFloat(const Field &f)
{
    return f.asFloat(); // 0 for null; the error names the field
}

QString fnSqlStr(const QString &text)
{
    // The text is trimmed and its quotes doubled: "O'Neil " gives N'O''Neil'. Empty or blank text
    // gives the unquoted " NULL ".
    QString s = text.trimmed();
    s.replace(QLatin1Char('\''), QLatin1String("''"));
    if (s.isEmpty())
        return QStringLiteral(" NULL ");
    return QStringLiteral("N'") + s + QLatin1Char('\'');
}

void prFillComboFromSQL(QComboBox *combo, const QString &sql, const QString &idField,
                        const QString &textField, bool addAny)
{
    prFillComboFromSQL(combo, sql, ParamList(), idField, textField, addAny);
}

void prFillComboFromSQL(QComboBox *combo, const QString &sql, const ParamList &params,
                        const QString &idField, const QString &textField, bool addAny)
{
    ClientDataSet ds(QStringLiteral("dspExec"));
    ds.setCommandText(sql);
    for (const Param &p : params)
        if (DataParam *dp = ds.FindParam(p.name))
            dp->setValue(p.value);
    // The list is replaced only once the rows are there: a failed query leaves the combo,
    // and what the user typed or chose in it, as it was.
    ds.Open();
    combo->clear();
    if (addAny) {
        combo->addItem(kAnyItemText, kAnyItemId);
        // The raw-text role holds the unconverted text next to the converted caption; the any item
        // stores its own text there.
        combo->setItemData(0, kAnyItemText, kComboRawTextRole);
    }
    for (ds.First(); !ds.Eof(); ds.Next()) {
        const QString text = fnVarToStr(ds.FieldByName(textField));
        const int id = fnVarToInt(ds.FieldByName(idField));
        combo->addItem(fnGeoToUnicode(text), id);
        combo->setItemData(combo->count() - 1, text, kComboRawTextRole);
    }
    ds.Close();
    // Leaves nothing chosen after filling; callers select with comboSelectId().
    combo->setCurrentIndex(-1);
}

int comboItemId(const QComboBox *combo, int index)
{
    if (!combo || index < 0 || index >= combo->count())
        return kAnyItemId;
    const QVariant v = combo->itemData(index, kComboIdRole);
    // An item without an id, like an out-of-range index or a null combo, gives kAnyItemId.
    return v.isValid() ? v.toInt() : kAnyItemId;
}

int comboSelectedId(const QComboBox *combo)
{
    return combo ? comboItemId(combo, combo->currentIndex()) : kAnyItemId;
}

bool comboSelectId(QComboBox *combo, int id)
{
    if (!combo)
        return false;
    // On a duplicate id, findData takes the first item that has it.
    const int i = combo->findData(id, kComboIdRole);
    if (i < 0)
        return false;
    combo->setCurrentIndex(i);
    return true;
}

namespace {

using AddNode = std::function<QTreeWidgetItem *(QTreeWidgetItem *parent, const QString &text, int id)>;

/// Builds the region tree through addNode; returns the root (null when no region row).
QTreeWidgetItem *fillDepts(const AddNode &addNode)
{
    ClientDataSet regions(QStringLiteral("dspExec"));
    ClientDataSet depts(QStringLiteral("dspExec"));
    regions.setCommandText(QStringLiteral("select * from DEPTS where (IS_DEPT=0)"));
    depts.setCommandText(QStringLiteral(
        "select * from DEPTS where (IS_DEPT=1) and (WORK_TYPE=1) and  (REGION_ID = :REGION_ID) order by DEPT_ID"));
    regions.Open();
    QTreeWidgetItem *root = nullptr;
    for (regions.First(); !regions.Eof(); regions.Next()) {
        const QString text = fnGeoToUnicode(fnVarToStr(regions.FieldByName(QStringLiteral("DESCRIP"))));
        const int regionId = fnVarToInt(regions.FieldByName(QStringLiteral("REGION_ID")));
        // The first region row becomes the root and gets no departments; every later region hangs
        // under it with its departments.
        if (!root) {
            root = addNode(nullptr, text, regionId);
            continue;
        }
        QTreeWidgetItem *region = addNode(root, text, regionId);
        // The departments dataset is reused per region: it is closed, given the new parameter and
        // opened again.
        depts.Close();
        depts.ParamByName(QStringLiteral("REGION_ID")).setAsInteger(regionId);
        depts.Open();
        for (depts.First(); !depts.Eof(); depts.Next())
            addNode(region, fnGeoToUnicode(fnVarToStr(depts.FieldByName(QStringLiteral("DESCRIP")))),
                    fnVarToInt(depts.FieldByName(QStringLiteral("DEPT_ID"))));
    }
    depts.Close();
    regions.Close();
    return root;
}

} // namespace

void prFillDeptsCheckTree(TCheckTreeView *tree)
{
    tree->clear();
    QTreeWidgetItem *root = fillDepts([tree](QTreeWidgetItem *parent, const QString &text, int id) {
        return tree->addNode(parent, text, id);
    });
    if (root)
        root->setExpanded(true);
}

void prFillDeptsTree(QTreeWidget *tree)
{
    tree->clear();
    QTreeWidgetItem *root = fillDepts([tree](QTreeWidgetItem *parent, const QString &text, int id) {
        // The id goes into column 0 under Qt::UserRole, where fnFindTreeNode and fnCurrentTreeId
        // read it.
        auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        item->setText(0, text);
        item->setData(0, Qt::UserRole, id);
        return item;
    });
    if (root)
        tree->expandAll();
}

void showLegacyAsUnicode(QWidget *root)
{
    if (!root)
        return;
    // Converts the window title and every descendant label, button and group box title.
    root->setWindowTitle(fnGeoToUnicode(root->windowTitle()));
    for (QLabel *l : root->findChildren<QLabel *>())
        l->setText(fnGeoToUnicode(l->text()));
    for (QAbstractButton *b : root->findChildren<QAbstractButton *>())
        b->setText(fnGeoToUnicode(b->text()));
    for (QGroupBox *g : root->findChildren<QGroupBox *>())
        g->setTitle(fnGeoToUnicode(g->title()));
}

void prLOG(const QString &stActionCode, const QString &stDescrip)
{
    ClientDataSet ds(QStringLiteral("dspLog"));
    ds.setCommandText(QStringLiteral(
        "INSERT INTO ORVEK2005_ADD_LOG (USER_ID, ACTION_CODE, DESCRIP) values (:USER_ID, :ACTION_CODE, :DESCRIP)"));
    // Runs as a statement through the dspLog provider with the session user's id; a server failure
    // is thrown to the caller.
    ds.ParamByName(QStringLiteral("USER_ID")).setAsInteger(session().USER_ID);
    ds.ParamByName(QStringLiteral("ACTION_CODE")).setAsString(stActionCode);
    ds.ParamByName(QStringLiteral("DESCRIP")).setAsString(stDescrip);
    ds.Execute();
}

QTreeWidgetItem *fnFindTreeNode(QTreeWidget *tree, int id)
{
    // Visits items in tree order and returns the first match. Items without data read as 0.
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toInt() == id)
            return *it;
    return nullptr;
}

QButtonGroup *makeRadioGroup(QGroupBox *box, const QStringList &captions)
{
    auto *group = new QButtonGroup(box);
    for (int i = 0; i < captions.size(); ++i) {
        auto *rb = new QRadioButton(captions.at(i), box);
        // The box needs a layout. Button ids are caption positions, and object names are the box
        // name plus "_0", "_1" and so on.
        rb->setObjectName(box->objectName() + QStringLiteral("_%1").arg(i));
        box->layout()->addWidget(rb);
        group->addButton(rb, i);
    }
    // The first button starts checked; with no captions, nothing is.
    if (QAbstractButton *first = group->button(0))
        first->setChecked(true);
    return group;
}

QLabel *addStatusPanel(QStatusBar *bar)
{
    auto *panel = new QLabel(bar);
    panel->setObjectName(QStringLiteral("sbListPanel0"));
    panel->setMinimumWidth(200);
    panel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    bar->addWidget(panel);
    return panel;
}

bool prSelectTreeNode(QTreeWidget *tree, int id)
{
    QTreeWidgetItem *node = fnFindTreeNode(tree, id);
    if (!node)
        return false;
    tree->setCurrentItem(node);
    tree->scrollToItem(node);
    return true;
}

int fnCurrentTreeId(const QTreeWidget *tree, int fallback)
{
    const QTreeWidgetItem *item = tree->currentItem();
    // Reads the id stored under Qt::UserRole; with no current item the caller's fallback is
    // returned.
    return item ? item->data(0, Qt::UserRole).toInt() : fallback;
}

QString fnDistrictCaption(const QTreeWidgetItem *node)
{
    static const QString label = fnGeoToUnicode(QStringLiteral("ÒÀÉÏÍÉ:")); // legacy "district:"
    // A null node gives the label alone, without the trailing space.
    return node ? label + u' ' + node->text(0) : label;
}

} // namespace zvk
