#include "utSocAgentsSalaryListForm.h"

#include "CheckTreeView.h"
#include "ClientDataSet.h"
#include "FieldWorkLogic.h"
#include "RegisterFilter.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace zvk {

TfrSocAgentsSalaryListForm::TfrSocAgentsSalaryListForm(QWidget *parent)
    : TfrListForm(parent)
{
    setObjectName(QStringLiteral("TfrSocAgentsSalaryListForm"));
    setWindowTitle(QStringLiteral("სოციალური აგენტების სახელფასო"));
    if (auto *l = findChild<QLabel *>(QStringLiteral("Label2")))
        l->hide();
    edFID1()->hide();
    // The statistics cover every agent: the region tree would filter nothing.
    cblRegions()->hide();
    // The district names of the local register are stored legacy-encoded.
    dsListFilteredData->setLegacy(QStringLiteral("RAION"));
}

void TfrSocAgentsSalaryListForm::FormCreate()
{
    TfrListForm::FormCreate();
    btAdd()->setEnabled(false);
    // Without an editor, edit, view and delete would do nothing.
    btEdit()->setVisible(false);
    btView()->setVisible(false);
    btDelete()->setVisible(false);
}

void TfrSocAgentsSalaryListForm::ProcFind()
{
    TfrListForm::ProcFind();
    const RegisterDates d = fnRegisterDates(dtpDateFrom()->date(), dtpDateTo()->date(), QDate::currentDate());
    cdsListFilteredData->Close();
    cdsListFilteredData->setCommandText(fieldwork::kAgentsIncomingSQL);
    cdsListFilteredData->ParamByName(QStringLiteral("DATE_FROM")).setAsDate(d.from);
    cdsListFilteredData->ParamByName(QStringLiteral("DATE_TO")).setAsDate(d.to);
    cdsListFilteredData->Open();
}

} // namespace zvk
