/*
 * Lists the address-correction requests from CORRECT_ADDRESS_LOG through the shared
 * correction-list base, which receives the address authorise statement. The constructor flags the
 * old and new village, address and representative-name columns as legacy-encoded and sends the
 * edit button to the view handler. FormCreate sets the delete statement again after the base
 * set-up and shows both buttons. fnAllowDelete then lets only power users delete.
 */
#include "utListCorrectAddress.h"

#include "ClientDataSet.h"
#include "CorrectionsLogic.h"
#include "Helpers.h"
#include "Session.h"
#include "utAddEditCorrectAddress.h"

#include <QPushButton>

namespace zvk {

TfrListCorrectAddress::TfrListCorrectAddress(QWidget *parent)
    : TCorrectionListBase(QStringLiteral("CORRECT_ADDRESS_LOG"), corrections::kAuthoriseAddressSql, parent)
{
    setWindowTitle(QStringLiteral("მისამართის კორექტირება"));
    stDeleteSQL = corrections::kCorrectAddressDeleteSql;
    // Each of these eight columns holds legacy-encoded text, so each one is flagged by name on the
    // filtered data set.
    for (const char *legacy : {"OLD_VILLAGE", "OLD_ADDRESS", "OLD_FO_FIRST_NAME", "OLD_FO_LAST_NAME", "NEW_VILLAGE",
                               "NEW_ADDRESS", "NEW_FO_FIRST_NAME", "NEW_FO_LAST_NAME"})
        dsListFilteredData->setLegacy(QString::fromLatin1(legacy));
    // A request is never changed: "edit" shows it as "view" does instead of offering a save
    // that would write nothing.
    disconnect(btEdit(), &QPushButton::clicked, nullptr, nullptr);
    connect(btEdit(), &QPushButton::clicked, this, &TfrListCorrectAddress::btViewClick);
}

void TfrListCorrectAddress::FormCreate()
{
    TfrListForm::FormCreate();
    stDeleteSQL = corrections::kCorrectAddressDeleteSql;
    btEdit()->setVisible(true);
    btDelete()->setVisible(true);
}

bool TfrListCorrectAddress::fnAssignEditor()
{
    return assignEditor<TfrAddEditCorrectAddress>();
}

// Deletion is offered only when fnIsPowerUser accepts the current user, even though FormCreate
// shows the button to everyone.
bool TfrListCorrectAddress::fnAllowDelete()
{
    return fnIsPowerUser();
}

} // namespace zvk
