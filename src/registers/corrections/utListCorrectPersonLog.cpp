/*
 * Lists person-correction requests from CORRECT_PERSON_LOG through the correction-list base with
 * the person authorise statement. Rows open in TfrAddEditCorrectPersonLog, and the edit and delete
 * buttons are hidden once the base FormCreate has built the form.
 */
#include "utListCorrectPersonLog.h"

#include "CorrectionsLogic.h"
#include "ListAuthorise.h"
#include "utAddEditCorrectPersonLog.h"

#include <QPushButton>

namespace zvk {

TfrListCorrectPersonLog::TfrListCorrectPersonLog(QWidget *parent)
    : TCorrectionListBase(QStringLiteral("CORRECT_PERSON_LOG"), corrections::kAuthorisePersonSql, parent)
{
    setWindowTitle(QStringLiteral("frListCorrectPersonLog"));
    // The authorise command works only on open rows, which is what disables it for a request once
    // it has been authorised.
    authorise()->setOnlyOpenRows(true);
    // The old names come from the declaration (legacy-encoded).
    dsListFilteredData->setLegacy(QStringLiteral("OLD_FIRST_NAME"));
    dsListFilteredData->setLegacy(QStringLiteral("OLD_LAST_NAME"));
}

void TfrListCorrectPersonLog::FormCreate()
{
    TfrListForm::FormCreate();
    btEdit()->hide();
    btDelete()->hide();
}

bool TfrListCorrectPersonLog::fnAssignEditor()
{
    return assignEditor<TfrAddEditCorrectPersonLog>();
}

} // namespace zvk
