/*
 * Edits a group's name and comment. PrepareData makes both edits read-only in view mode and,
 * outside add mode, loads NAME and COMMENT from row iRecId. prSaveData passes the texts to
 * prepareGroupWrite along with whether the form is in edit mode, then executes the write.
 */
#include "utAddEditGroups.h"
#include "ui_utAddEditGroups.h"

#include "ClientDataSet.h"
#include "CorrectionsLogic.h"
#include "Helpers.h"

namespace zvk {

using namespace corrections;

TfrAddEditGroups::TfrAddEditGroups(QWidget *parent) : TfrAddEditDataForm(parent), ui(new Ui::TfrAddEditGroups)
{
    ui->setupUi(clientArea());
    resize(520, 180);
}

TfrAddEditGroups::~TfrAddEditGroups() = default;

QLineEdit *TfrAddEditGroups::edName() const { return ui->edName; }
QLineEdit *TfrAddEditGroups::edComment() const { return ui->edComment; }

void TfrAddEditGroups::PrepareData()
{
    // Read-only is set before the add-mode return, so it is applied in every mode.
    ui->edName->setReadOnly(fFormMode == fmView);
    ui->edComment->setReadOnly(fFormMode == fmView);
    if (fFormMode == fmAdd)
        return;
    cdsPrepare->Close();
    cdsPrepare->setCommandText(kGroupPrepareSql);
    cdsPrepare->ParamByName(QStringLiteral("REC_ID")).setAsInteger(iRecId);
    cdsPrepare->Open();
    // A missing row leaves both edits as they were.
    if (!cdsPrepare->isEmpty()) {
        ui->edName->setText(fnVarToStr(cdsPrepare->FieldByName(QStringLiteral("NAME"))));
        ui->edComment->setText(fnVarToStr(cdsPrepare->FieldByName(QStringLiteral("COMMENT"))));
    }
    cdsPrepare->Close();
}

bool TfrAddEditGroups::prSaveData()
{
    prepareGroupWrite(*cdsExec, fFormMode == fmEdit, iRecId, ui->edName->text(), ui->edComment->text());
    // A refused write shows the server's message and keeps the input.
    return fnExecWrite([this] { cdsExec->Execute(); });
}

void TfrAddEditGroups::prClearInput()
{
    // Empties both fields and puts focus on the name, ready for the next entry.
    ui->edName->clear();
    ui->edComment->clear();
    ui->edName->setFocus();
}

} // namespace zvk
