/*
 * A one-column tree widget whose items are checkable and carry an integer id under IdRole. addNode
 * builds items with m_updating raised, so the itemChanged signals fired while an item is filled in
 * do not cascade or emit. onItemChanged reacts to every later check change. With cascading on, it
 * pushes the new state down the item's subtree and recomputes each ancestor from its children,
 * then emits checksChanged. m_updating is the shared guard: while it is set, the itemChanged
 * signals raised by the view's own setCheckState calls return at once.
 */
#include "CheckTreeView.h"

#include <functional>

namespace zvk {

TCheckTreeView::TCheckTreeView(QWidget *parent)
    : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    connect(this, &QTreeWidget::itemChanged, this, &TCheckTreeView::onItemChanged);
}

QTreeWidgetItem *TCheckTreeView::addNode(QTreeWidgetItem *parent, const QString &text, int id)
{
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    // The old guard value is saved and restored rather than cleared, so a call made inside an
    // already guarded section does not drop that section's guard early.
    const bool was = m_updating;
    m_updating = true;
    item->setText(0, text);
    item->setData(0, IdRole, id);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Unchecked);
    m_updating = was;
    return item;
}

int TCheckTreeView::nodeId(const QTreeWidgetItem *item)
{
    return item ? item->data(0, IdRole).toInt() : 0;
}

int TCheckTreeView::nodeLevel(const QTreeWidgetItem *item)
{
    int level = 0;
    // Counts ancestors: a top-level item is level 0, its child level 1, a grandchild level 2.
    for (auto *p = item ? item->parent() : nullptr; p; p = p->parent())
        ++level;
    return level;
}

QList<QTreeWidgetItem *> TCheckTreeView::allItems() const
{
    QList<QTreeWidgetItem *> out;
    // A std::function is used because the lambda must call itself. Each item is added before its
    // children, which gives pre-order.
    std::function<void(QTreeWidgetItem *)> walk = [&](QTreeWidgetItem *it) {
        out << it;
        for (int i = 0; i < it->childCount(); ++i)
            walk(it->child(i));
    };
    for (int i = 0; i < topLevelItemCount(); ++i)
        walk(topLevelItem(i));
    return out;
}

QList<QTreeWidgetItem *> TCheckTreeView::checkedItems() const
{
    QList<QTreeWidgetItem *> out;
    for (auto *it : allItems())
        if (it->checkState(0) == Qt::Checked)
            out << it;
    return out;
}

QList<int> TCheckTreeView::checkedIds() const
{
    QList<int> out;
    for (auto *it : checkedItems())
        out << nodeId(it);
    return out;
}

int TCheckTreeView::setCheckedById(int id, bool checked)
{
    int n = 0;
    for (auto *it : allItems())
        if (nodeId(it) == id) {
            // setItemChecked does not raise m_updating, so with cascading on each match also sets
            // its subtree and parents and emits checksChanged once per match.
            setItemChecked(it, checked);
            ++n;
        }
    return n;
}

void TCheckTreeView::setItemChecked(QTreeWidgetItem *item, bool checked)
{
    if (item)
        item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

void TCheckTreeView::uncheckAll()
{
    const bool was = m_updating;
    m_updating = true;
    for (auto *it : allItems())
        it->setCheckState(0, Qt::Unchecked);
    m_updating = was;
    // A single checksChanged is emitted after the whole loop, instead of one per item.
    emit checksChanged();
}

void TCheckTreeView::onItemChanged(QTreeWidgetItem *item, int column)
{
    if (m_updating || column != 0)
        return;
    if (m_cascading) {
        // Raised so that each setCheckState below, which fires itemChanged again, returns at once
        // instead of recursing into another cascade.
        m_updating = true;
        // A partially checked state is pushed down as Checked, so children only ever receive a
        // full state.
        const Qt::CheckState state = item->checkState(0) == Qt::PartiallyChecked ? Qt::Checked
                                                                                 : item->checkState(0);
        std::function<void(QTreeWidgetItem *)> down = [&](QTreeWidgetItem *it) {
            it->setCheckState(0, state);
            for (int i = 0; i < it->childCount(); ++i)
                down(it->child(i));
        };
        down(item);
        // Ancestors are recomputed bottom-up after the subtree is set, so each parent sees its
        // children's final states.
        updateParents(item);
        m_updating = false;
    }
    emit checksChanged();
}

void TCheckTreeView::updateParents(QTreeWidgetItem *item)
{
    for (auto *p = item->parent(); p; p = p->parent()) {
        int checked = 0, unchecked = 0;
        for (int i = 0; i < p->childCount(); ++i) {
            const auto s = p->child(i)->checkState(0);
            if (s == Qt::Checked)
                ++checked;
            else if (s == Qt::Unchecked)
                ++unchecked;
        }
        const int n = p->childCount();
        // Example: with three children, two checked and one unchecked, the parent becomes partial;
        // with all three checked it becomes Checked. A partially checked child counts as neither,
        // so it always makes its parent partial.
        p->setCheckState(0, checked == n ? Qt::Checked : unchecked == n ? Qt::Unchecked : Qt::PartiallyChecked);
    }
}

} // namespace zvk
