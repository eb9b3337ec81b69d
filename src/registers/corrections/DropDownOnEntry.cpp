/*
 * Opens a combo box's list when keyboard focus reaches it by Tab or Shift+Tab. One filter object
 * serves every combo passed to install, and it is parented to the first of them.
 */
#include "DropDownOnEntry.h"

#include <QComboBox>
#include <QFocusEvent>

namespace zvk {

void TDropDownOnEntry::install(std::initializer_list<QComboBox *> combos)
{
    if (combos.size() == 0)
        return;
    // The first combo is the parent, so the shared filter is deleted with that combo. An empty
    // list creates no filter.
    auto *filter = new TDropDownOnEntry(*combos.begin());
    for (QComboBox *c : combos)
        c->installEventFilter(filter);
}

bool TDropDownOnEntry::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        auto *combo = qobject_cast<QComboBox *>(watched);
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // Focus gained by mouse click or by code leaves the list closed. A disabled or empty combo
        // also stays closed.
        if (combo && combo->isEnabled() && combo->count() > 0
            && (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason))
            combo->showPopup();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace zvk
