/*
 * Lists every rights group in four columns: REC_ID, NAME, COMMENT and STATE. ProcFind ignores all
 * filter inputs and always reruns kGroupsListSql, so the constructor hides those inputs. Editing
 * goes through TfrAddEditGroups. Deletion is blocked twice: FormCreate hides the button and
 * fnAllowDelete refuses it.
 */
#include "utListGroups.h"

#include "CheckTreeView.h"
#include "ClientDataSet.h"
#include "CorrectionsLogic.h"
#include "utAddEditGroups.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace zvk {

TfrListGroups::TfrListGroups(QWidget *parent) : TfrListForm(parent)
{
    setWindowTitle(QStringLiteral("frListGroups"));
    dsListFilteredData->setColumns({
        {QStringLiteral("REC_ID"), QStringLiteral("REC_ID")},
        {QStringLiteral("NAME"), QStringLiteral("დასახელება")},
        {QStringLiteral("COMMENT"), QStringLiteral("კომენტარი")},
        {QStringLiteral("STATE"), QStringLiteral("STATE")},
    });
    // No filters: the dates, the FID, the region tree and the search button are hidden.
    for (const char *name : {"Label1", "Label2", "Label3", "Label4"})
        if (auto *w = findChild<QLabel *>(QString::fromLatin1(name)))
            w->hide();
    // These five widgets are hidden without a check, unlike the labels above, which are looked up
    // by object name and skipped when absent.
    for (QWidget *w : {static_cast<QWidget *>(dtpDateFrom()), static_cast<QWidget *>(dtpDateTo()),
                       static_cast<QWidget *>(edFID1()), static_cast<QWidget *>(cblRegions()),
                       static_cast<QWidget *>(btFind())})
        w->hide();
}

void TfrListGroups::FormCreate()
{
    TfrListForm::FormCreate();
    btDelete()->hide();
}

bool TfrListGroups::fnAssignEditor()
{
    return assignEditor<TfrAddEditGroups>();
}

bool TfrListGroups::fnAllowDelete()
{
    // Refused for every user, as a second guard next to the hidden delete button.
    return false;
}

void TfrListGroups::ProcFind()
{
    // The data set is closed before its command text is replaced and reopened, so each call
    // reloads the whole list with no parameters.
    cdsListFilteredData->Close();
    cdsListFilteredData->setCommandText(corrections::kGroupsListSql);
    cdsListFilteredData->Open();
}

} // namespace zvk
