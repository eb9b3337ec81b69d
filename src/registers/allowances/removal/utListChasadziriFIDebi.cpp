/*
 * Queue list of families awaiting removal, built on TRemovalQueueList with fidsQueue(). It clears
 * the inherited delete statement, hides Delete and Edit, and adds a "Chadzirva" button. That
 * button runs the withdrawal procedure for the current row through cdsExec. The button is enabled
 * only while the list is active and its current row is pending, and this is re-evaluated after
 * every open and every scroll.
 */
#include "utListChasadziriFIDebi.h"

#include "AppContext.h"
#include "DialogService.h"
#include "Helpers.h"
#include "utAddEditChasadziriFIDebi.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace zvk {

using namespace removal;

TfrListChasadziriFIDebi::TfrListChasadziriFIDebi(QWidget *parent)
    : TRemovalQueueList(fidsQueue(), parent), m_chadzirva(new QPushButton(QStringLiteral("Chadzirva"), this))
{
    setWindowTitle(QStringLiteral("წასაშლელი FIDები"));
    // No inherited delete: its statement would delete nothing.
    stDeleteSQL.clear();
    m_chadzirva->setObjectName(QStringLiteral("btChadzirva"));
    m_chadzirva->setEnabled(false);
    // The button is placed only when the base form provides the lyButtonsExtra layout.
    if (auto *ly = findChild<QHBoxLayout *>(QStringLiteral("lyButtonsExtra")))
        ly->addWidget(m_chadzirva);
    connect(m_chadzirva, &QPushButton::clicked, this, [this] { btChadzirvaClick(); });
}

void TfrListChasadziriFIDebi::FormCreate()
{
    // The base FormCreate runs first, so hiding these buttons comes after the base has set them
    // up.
    TRemovalQueueList::FormCreate();
    btDelete()->hide();
    btEdit()->hide();
}

bool TfrListChasadziriFIDebi::fnAssignEditor()
{
    return assignEditor<TfrAddEditChasadziriFIDebi>();
}

bool TfrListChasadziriFIDebi::fnAllowEdit()
{
    return false;
}

void TfrListChasadziriFIDebi::cdsListFilteredDataAfterOpen()
{
    TRemovalQueueList::cdsListFilteredDataAfterOpen();
    m_chadzirva->setEnabled(cdsListFilteredData->isActive() && currentIsPending());
}

void TfrListChasadziriFIDebi::cdsListFilteredDataAfterScroll()
{
    TRemovalQueueList::cdsListFilteredDataAfterScroll();
    m_chadzirva->setEnabled(cdsListFilteredData->isActive() && currentIsPending());
}

bool TfrListChasadziriFIDebi::btChadzirvaClick()
{
    // The enable test is repeated here, so a call made while the button would be disabled returns
    // false without asking.
    if (!cdsListFilteredData->isActive() || !currentIsPending())
        return false;
    bool ran = false;
    if (DialogService::confirmOkCancel(this, msg::AreYouSure)) {
        // ran takes what guarded reports for this block. The WaitIndicator is created just before
        // Execute, so it covers only the server call.
        ran = guarded([this] {
            cdsExec->Close();
            cdsExec->setCommandText(kWithdrawFidsForDeleteAllSQL);
            cdsExec->ParamByName(QStringLiteral("REC_ID")).setAsInteger(fnVarToInt(currentValue(QStringLiteral("REC_ID"))));
            WaitIndicator wait;
            cdsExec->Execute();
        });
    }
    // The list is refreshed whether the user cancelled, the withdrawal failed or it succeeded.
    guarded([this] {
        WaitIndicator wait;
        cdsListFilteredData->Refresh();
    });
    return ran;
}

} // namespace zvk
