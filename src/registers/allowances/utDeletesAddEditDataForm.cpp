/*
 * The editor for one delete request. The FID and the authorised person's private number are each
 * accepted through their mask edit's check callback, which queries the server through cdsCheckFid.
 * A reason is picked from radio buttons built at construction, and the comment appears only for
 * the other reason. PrepareData loads a stored row into the controls, currentEntry gathers them
 * into a DeleteEntry, and prSaveData validates that entry and writes it through cdsInsertData.
 * m_pidFid ties the private number to the family it was checked against, so confirming a different
 * FID drops it.
 */
#include "utDeletesAddEditDataForm.h"
#include "ui_utDeletesAddEditDataForm.h"

#include "ClientDataSet.h"
#include "DialogService.h"
#include "DoubleMaskEdit.h"
#include "GeoText.h"
#include "Helpers.h"
#include "Session.h"

#include <QApplication>
#include <QButtonGroup>
#include <QRadioButton>

namespace zvk {

using namespace allowances;

// m_reasons and both data sets are parented to the form, so Qt deletes them along with it.
TfrDeletesAddEditDataForm::TfrDeletesAddEditDataForm(QWidget *parent)
    : TfrAddEditDataForm(parent), ui(new Ui::TfrDeletesAddEditDataForm), m_reasons(new QButtonGroup(this)),
      cdsInsertData(new ClientDataSet(QStringLiteral("dspIsertData"), this)),
      cdsCheckFid(new ClientDataSet(QStringLiteral("dspCheckFid"), this))
{
    // setupUi places the designer controls inside the base form's client area, so every ui->
    // access below depends on this call coming first.
    ui->setupUi(clientArea());
    cdsInsertData->setObjectName(QStringLiteral("cdsInsertData"));
    cdsCheckFid->setObjectName(QStringLiteral("cdsCheckFid"));
    resize(780, 700);

    ui->dmeFID->setLabelText(QStringLiteral("ÏãÀáÉÓ ÓÀÉÃÄÍÔÉ×ÉÊÀÝÉÏ ÍÏÌÄÒÉ :"));
    ui->dmeFID->setMaskText(QStringLiteral("999999999999;0;0"));
    // Each lambda passes the mustReturn flag by reference, so the handler's assignment reaches the
    // edit.
    ui->dmeFID->setOnCheck([this](const QString &v, bool &mustReturn) { return dmeFIDCheck(v, mustReturn); });
    ui->dmePID->setLabelText(QStringLiteral("ÏãÀáÉÓ ßÄÅÒÉÓ ÐÉÒÀÃÉ ÍÏÌÄÒÉ :"));
    ui->dmePID->setMaskText(QStringLiteral("99999999999;0;0"));
    ui->dmePID->setOnCheck([this](const QString &v, bool &mustReturn) { return dmePIDCheck(v, mustReturn); });

    // The thirteen reasons; the item index is the stored REASON.
    const QStringList items = deleteReasonItems();
    // Each button's id in the group equals its list position, so checkedId() gives the reason
    // index directly; the rbMizezi0, rbMizezi1, … object names keep each button distinct.
    for (int i = 0; i < items.size(); ++i) {
        auto *rb = new QRadioButton(fnGeoToUnicode(items.at(i)).trimmed(), ui->rgMizezi);
        rb->setObjectName(QStringLiteral("rbMizezi%1").arg(i));
        ui->lyMizezi->addWidget(rb);
        m_reasons->addButton(rb, i);
        m_reasonButtons << rb;
    }
    // The handler ignores the clicked id and reads the checked state itself, which lets
    // chooseReason reuse it without a click.
    connect(m_reasons, &QButtonGroup::idClicked, this, [this] { rgMizeziClick(); });
    // Filtering the group box and every button lets eventFilter react when keyboard focus leaves
    // the reason choice.
    ui->rgMizezi->installEventFilter(this);
    for (QRadioButton *rb : m_reasonButtons)
        rb->installEventFilter(this);

    // FormCreate: no reason chosen, the comment empty and hidden.
    ui->edComment->clear();
    ui->edComment->hide();
    ui->lbCommet->hide();
}

TfrDeletesAddEditDataForm::~TfrDeletesAddEditDataForm() = default;

QWidget *TfrDeletesAddEditDataForm::pnForm() const { return ui->pnForm; }
TDoubleMaskEdit *TfrDeletesAddEditDataForm::dmeFID() const { return ui->dmeFID; }
TDoubleMaskEdit *TfrDeletesAddEditDataForm::dmePID() const { return ui->dmePID; }
QGroupBox *TfrDeletesAddEditDataForm::rgMizezi() const { return ui->rgMizezi; }
QLineEdit *TfrDeletesAddEditDataForm::edComment() const { return ui->edComment; }
QLabel *TfrDeletesAddEditDataForm::lbCommet() const { return ui->lbCommet; }

// Returns -1 when no button is checked, otherwise the checked button's id, which is its list
// position.
int TfrDeletesAddEditDataForm::reasonIndex() const
{
    return m_reasons->checkedButton() ? m_reasons->checkedId() : -1;
}

// Any index outside the button range, such as -1 or a stored REASON beyond the buttons, clears the
// choice. In every case rgMizeziClick then runs, so the comment's visibility and the focus match
// the new state.
void TfrDeletesAddEditDataForm::chooseReason(int index)
{
    if (index < 0 || index >= m_reasonButtons.size()) {
        // A button group keeps one button checked unless it lets go for a moment.
        m_reasons->setExclusive(false);
        for (QRadioButton *rb : m_reasonButtons)
            rb->setChecked(false);
        m_reasons->setExclusive(true);
    } else {
        m_reasonButtons[index]->setChecked(true);
    }
    rgMizeziClick();
}

void TfrDeletesAddEditDataForm::rgMizeziClick()
{
    // For the other reason the comment takes focus. For any other chosen reason, focus goes to the
    // first visible of Next, OK and Cancel. With no reason chosen, focus stays where it is.
    const bool other = reasonIndex() == kOtherReasonIndex;
    ui->edComment->setVisible(other);
    ui->lbCommet->setVisible(other);
    if (other)
        ui->edComment->setFocus();
    else if (reasonIndex() >= 0) {
        if (!btNext()->isHidden())
            btNext()->setFocus();
        else if (!btOk()->isHidden())
            btOk()->setFocus();
        else
            btCancel()->setFocus();
    }
}

// Runs the server checks in order and stops at the first failure. The family needs an archived
// declaration, no pending delete and no moratorium. If its last declaration's region fails
// fnSameDistrict against the session's REGION_ID, the user must also answer OK.
bool TfrDeletesAddEditDataForm::runFidChecks(const QString &fid)
{
    // failed always returns false, so each check can end with return failed(...). An empty message
    // skips the dialog; this is used after the user has already answered Cancel.
    const auto failed = [this](const QString &message) {
        if (!message.isEmpty())
            DialogService::showMessage(this, message);
        ui->dmeFID->clear();
        return false;
    };
    if (!fnCheckRows(*cdsCheckFid, kArchivedDeclarationSQL, fid))
        return failed(msg::FamilyNotFound);
    if (fnCheckRows(*cdsCheckFid, kPendingDeleteSQL, fid))
        return failed(delmsg::EntryExists);
    if (fnCheckRows(*cdsCheckFid, kMoratoriumSQL, fid))
        return failed(delmsg::Moratorium);
    if (fnCheckRows(*cdsCheckFid, kLastDeclarationRegionSQL, fid)) {
        // REGION_ID and NAME are read from the open row before the data set is closed.
        const int region = fnVarToInt(cdsCheckFid->FieldByName(QStringLiteral("REGION_ID")));
        const QString name = fnVarToStr(cdsCheckFid->FieldByName(QStringLiteral("NAME")));
        cdsCheckFid->Close();
        if (!fnSameDistrict(region, session().REGION_ID)
            && DialogService::question(this, delmsg::otherDistrict(name), QMessageBox::Ok | QMessageBox::Cancel,
                                       QMessageBox::Ok, QStringLiteral("Warning"))
                   != QMessageBox::Ok)
            return failed(QString());
    }
    // Closes the data set on the success path, including when the region query found no row.
    cdsCheckFid->Close();
    return true;
}

bool TfrDeletesAddEditDataForm::dmeFIDCheck(const QString &stValue, bool &MustReturn)
{
    // Set before any query, so the flag holds even if a check throws: true unless focus is on the
    // Cancel button.
    MustReturn = QApplication::focusWidget() != btCancel();
    try {
        const QString fid = stValue.trimmed();
        if (!runFidChecks(fid))
            return false;
        // The authorised person must be a member of this family: a private number checked
        // against another family does not stay, it is typed again for this one.
        if (fid != m_pidFid) {
            // Example: a private number confirmed against FID 100 is cleared when FID 200 is
            // confirmed, but is kept when 100 is confirmed again.
            ui->dmePID->clear();
            m_pidFid.clear();
        }
        return true;
    } catch (const std::exception &e) {
        cdsCheckFid->Close();
        DialogService::showError(this, e);
        return false;
    }
}

bool TfrDeletesAddEditDataForm::dmePIDCheck(const QString &stValue, bool &MustReturn)
{
    MustReturn = QApplication::focusWidget() != btCancel();
    try {
        // The FID comes from dmeFID as it stands now, trimmed the same way as the value stored in
        // m_pidFid.
        const bool found = fnCheckRows(*cdsCheckFid, kArchivedMemberSQL,
                                       {{QStringLiteral("FID"), ui->dmeFID->value().trimmed()},
                                        {QStringLiteral("PID"), stValue.trimmed()}});
        cdsCheckFid->Close();
        // An empty m_pidFid never equals a confirmed FID, so after a failed check the next FID
        // confirmation clears the private number.
        m_pidFid = found ? ui->dmeFID->value().trimmed() : QString();
        if (!found) {
            DialogService::showMessage(this, msg::WrongPid);
            DialogService::showMessage(this, msg::FamilyNotFound);
            ui->dmePID->clear();
        }
        return found;
    } catch (const std::exception &e) {
        cdsCheckFid->Close();
        DialogService::showError(this, e);
        return false;
    }
}

// The base preparation runs first; then cdsPrepare is reused for the delete row of iRecId. When no
// row comes back, the controls keep their current state.
void TfrDeletesAddEditDataForm::PrepareData()
{
    TfrAddEditDataForm::PrepareData();
    cdsPrepare->Close();
    cdsPrepare->setCommandText(kDeletesPrepareSQL);
    cdsPrepare->ParamByName(QStringLiteral("REC_ID")).setAsInteger(iRecId);
    cdsPrepare->Open();
    if (!cdsPrepare->isEmpty()) {
        ui->dmeFID->setValue(fnVarToStr(cdsPrepare->FieldByName(QStringLiteral("FID"))));
        // Marks the loaded private number as already checked for the loaded family.
        m_pidFid = ui->dmeFID->value().trimmed();
        ui->dmePID->setValue(fnVarToStr(cdsPrepare->FieldByName(QStringLiteral("FAMILY_OWNER_PID"))));
        ui->edComment->setText(fnGeoToUnicode(cdsPrepare->FieldByName(QStringLiteral("COMMENT")).asString()));
        const QVariant reason = cdsPrepare->FieldByName(QStringLiteral("REASON")).value();
        // A NULL REASON is turned into -1, so chooseReason clears the choice.
        chooseReason(isNullValue(reason) ? -1 : fnVarToInt(reason));
    }
    cdsPrepare->Close();
}

DeleteEntry TfrDeletesAddEditDataForm::currentEntry() const
{
    DeleteEntry e;
    e.reason = reasonIndex();
    e.fid = ui->dmeFID->shownValue();
    e.pid = ui->dmePID->shownValue();
    // The comment is trimmed and converted from Unicode Georgian to the legacy encoding it is
    // stored in; reason is -1 when none is chosen.
    e.comment = fnUnicodeToGeo(ui->edComment->text().trimmed());
    return e;
}

// Puts focus on the control behind the reported fault; NoReason picks the first reason button, and
// None leaves focus alone.
void TfrDeletesAddEditDataForm::focusFault(DeleteFault f)
{
    switch (f) {
    case DeleteFault::NoReason:
        if (!m_reasonButtons.isEmpty())
            m_reasonButtons.first()->setFocus();
        break;
    case DeleteFault::NoFid: ui->dmeFID->setFocus(); break;
    case DeleteFault::NoPid: ui->dmePID->setFocus(); break;
    case DeleteFault::NoComment: ui->edComment->setFocus(); break;
    case DeleteFault::None: break;
    }
}

// Validation comes before any write. A fault shows its message, moves focus and returns false
// without touching the server; otherwise the result of fnExecSave is returned.
bool TfrDeletesAddEditDataForm::prSaveData()
{
    const DeleteEntry e = currentEntry();
    const DeleteFault fault = fnValidateDelete(e);
    if (fault != DeleteFault::None) {
        DialogService::showMessage(this, faultMessage(fault));
        focusFault(fault);
        return false;
    }
    // Whether the form is editing record iRecId is passed along with the current user's id.
    prepareDeleteWrite(*cdsInsertData, e, fFormMode == fmEdit, iRecId, session().USER_ID);
    return fnExecSave([this] { return cdsInsertData->Execute(); });
}

void TfrDeletesAddEditDataForm::prClearInput()
{
    ui->dmeFID->clear();
    ui->dmePID->clear();
    m_pidFid.clear();
    // Clearing the reason also hides the comment and its label.
    chooseReason(-1);
    ui->dmeFID->setFocus();
}

void TfrDeletesAddEditDataForm::showEvent(QShowEvent *event)
{
    TfrAddEditDataForm::showEvent(event);
    // Focus goes to the FID every time the form is shown.
    ui->dmeFID->setFocus();
}

bool TfrDeletesAddEditDataForm::eventFilter(QObject *watched, QEvent *event)
{
    // Leaving the reason group confirms the choice as a click does; the focus is already on
    // its way elsewhere, so only the comment's visibility follows.
    if (event->type() == QEvent::FocusOut
        && (watched == ui->rgMizezi || m_reasonButtons.contains(qobject_cast<QRadioButton *>(watched)))) {
        const bool other = reasonIndex() == kOtherReasonIndex;
        ui->edComment->setVisible(other);
        ui->lbCommet->setVisible(other);
    }
    // Every event goes on to the base filter and its answer is returned, so nothing is consumed
    // here.
    return TfrAddEditDataForm::eventFilter(watched, event);
}

} // namespace zvk
