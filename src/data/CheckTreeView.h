#pragma once
// A tree of regions and departments with check boxes.  Each item carries an integer ID (a
// REGION_ID or a DEPT_ID) in column 0 under Qt::UserRole; an item's depth tells what it is
// (0 the root's REGION_ID, 1 a region's REGION_ID, 2 a department's DEPT_ID).
//
// With cascading on, checking a node checks its whole subtree and a parent shows partially
// checked / checked from its children; with cascading off every box is independent.

#include <QList>
#include <QTreeWidget>

namespace zvk {

class TCheckTreeView : public QTreeWidget {
    Q_OBJECT
public:
    explicit TCheckTreeView(QWidget *parent = nullptr);

    static constexpr int IdRole = Qt::UserRole;

    void setCascading(bool on) { m_cascading = on; }
    bool cascading() const { return m_cascading; }

    /// Adds a checkable node (unchecked).  parent null = top level.
    QTreeWidgetItem *addNode(QTreeWidgetItem *parent, const QString &text, int id);

    static int nodeId(const QTreeWidgetItem *item);
    static int nodeLevel(const QTreeWidgetItem *item);

    /// Every item in tree order (pre-order).
    QList<QTreeWidgetItem *> allItems() const;
    /// Checked items in tree order (partially checked ones are not included).
    QList<QTreeWidgetItem *> checkedItems() const;
    /// IDs of the checked items in tree order.
    QList<int> checkedIds() const;
    /// Checks (or unchecks) every node whose ID equals id; returns how many.
    int setCheckedById(int id, bool checked = true);
    void setItemChecked(QTreeWidgetItem *item, bool checked);
    void uncheckAll();

signals:
    void checksChanged();

private:
    void onItemChanged(QTreeWidgetItem *item, int column);
    void updateParents(QTreeWidgetItem *item);
    bool m_cascading = true;
    bool m_updating = false;
};

} // namespace zvk
