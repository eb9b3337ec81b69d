/*
 * Wires one authorise command into a register list window. The constructor puts a button into the
 * list's extra button row and follows the list dataset cdsListFilteredData, so every open, close,
 * cursor move or reorder re-evaluates the button through updateButton. A click asks for
 * confirmation, binds the current row's REC_ID into the statement held by m_cds and runs it, then
 * refreshes the list and finds the record again by REC_ID. isAuthorised reads the list's state
 * column and serves both the button rule (with setOnlyOpenRows) and rowColour.
 */
#include "ListAuthorise.h"

#include "AppContext.h"
#include "ClientDataSet.h"
#include "DialogService.h"
#include "Helpers.h"
#include "utListForm.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace zvk {

TListAuthorise::TListAuthorise(TfrListForm *list, const QString &statement, const QString &stateField)
    : QObject(list), m_list(list), m_stateField(stateField),
      m_button(new QPushButton(QStringLiteral("ავტორიზაცია"), list)),
      m_cds(new ClientDataSet(QStringLiteral("dspExec"), this))
{
    setObjectName(QStringLiteral("ListAuthorise"));
    m_button->setObjectName(QStringLiteral("btAutorize"));
    m_button->setEnabled(false);
    // The button joins a layout only when the list window has one named lyButtonsExtra; otherwise
    // it stays a child of the list with no place in a layout.
    if (auto *ly = list->findChild<QHBoxLayout *>(QStringLiteral("lyButtonsExtra")))
        ly->addWidget(m_button);
    m_cds->setObjectName(QStringLiteral("cdsAutorize"));
    m_cds->setCommandText(statement);

    connect(m_button, &QPushButton::clicked, this, &TListAuthorise::btAutorizeClick);
    ClientDataSet *cds = list->cdsListFilteredData;
    // All four signals lead to updateButton, so a close disables the button and a sort that puts
    // another row under the cursor re-checks it.
    connect(cds, &ClientDataSet::opened, this, &TListAuthorise::updateButton);
    connect(cds, &ClientDataSet::closed, this, &TListAuthorise::updateButton);
    connect(cds, &ClientDataSet::cursorMoved, this, &TListAuthorise::updateButton);
    connect(cds, &ClientDataSet::rowsReordered, this, &TListAuthorise::updateButton);
}

void TListAuthorise::setOnlyOpenRows(bool on)
{
    m_onlyOpen = on;
    // Re-evaluated at once, so the new rule also applies to the row that is already current.
    updateButton();
}

bool TListAuthorise::isAuthorised(int row) const
{
    const ClientDataSet *cds = m_list->cdsListFilteredData;
    const int f = cds->fieldIndex(m_stateField);
    // A missing state column or a negative row counts as not authorised.
    return f >= 0 && row >= 0 && cds->value(row, f).toLongLong() == 100;
}

QVariant TListAuthorise::rowColour(int row) const
{
    return isAuthorised(row) ? QVariant(silver()) : QVariant();
}

void TListAuthorise::updateButton()
{
    const ClientDataSet *cds = m_list->cdsListFilteredData;
    // A closed list gives row -1, which disables the button.
    const int row = cds->isActive() ? cds->currentRow() : -1;
    m_button->setEnabled(row >= 0 && !(m_onlyOpen && isAuthorised(row)));
}

bool TListAuthorise::btAutorizeClick()
{
    ClientDataSet *list = m_list->cdsListFilteredData;
    // The button's conditions are checked again here, because tests and menus may call this slot
    // directly, whatever state the button is in.
    if (!list->isActive() || list->currentRow() < 0)
        return false;
    if (m_onlyOpen && isAuthorised(list->currentRow()))
        return false;
    const int f = list->fieldIndex(QStringLiteral("REC_ID"));
    // The key is read before the dialog and the refresh, which may move the cursor; without a
    // REC_ID column it stays an invalid QVariant.
    const QVariant recId = f >= 0 ? list->value(list->currentRow(), f) : QVariant();

    bool ran = false;
    if (DialogService::confirmOkCancel(m_list, QStringLiteral("Are You Sure?"))) {
        try {
            m_cds->Close();
            m_cds->ParamByName(QStringLiteral("REC_ID")).setAsInteger(fnVarToInt(recId));
            WaitIndicator wait;
            m_cds->Execute();
            ran = true;
        } catch (const std::exception &e) {
            DialogService::showError(m_list, e);
        }
    }
    // Runs after Cancel and after a failed statement too, so the list shows the server's current
    // rows in every case.
    refreshKeepingRow(recId);
    return ran;
}

void TListAuthorise::refreshKeepingRow(const QVariant &recId)
{
    ClientDataSet *list = m_list->cdsListFilteredData;
    if (!list->isActive())
        return;
    try {
        WaitIndicator wait;
        list->Refresh(); // keeps the row number
        // A null key leaves the cursor where Refresh put it; otherwise Locate goes back to the
        // same record even if its row number changed.
        if (!isNullValue(recId) && list->fieldIndex(QStringLiteral("REC_ID")) >= 0)
            list->Locate(QStringLiteral("REC_ID"), recId);
    } catch (const std::exception &e) {
        DialogService::showError(m_list, e);
    }
}

} // namespace zvk
