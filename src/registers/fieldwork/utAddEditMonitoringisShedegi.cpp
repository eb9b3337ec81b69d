/*
 * Implements the editor shared by the three field-work registers; the FieldFormSpec chosen by kind
 * decides its table, reasons, member check, labels and write statements. A typed FID is accepted
 * by dmeFIDCheck only when FAMILY_DATA has it, and dmeFIDExit then copies that family's address,
 * score, last visit and region/district into the form. The private number is checked against that
 * family when the spec asks for it, and leaving the agent code refills the agent combo.
 * PrepareData loads a row for editing, prSaveData validates, finds the declaration and writes, and
 * prClearInput keeps most fields for the next entry. m_pidFid, m_loadedFid, iDeclRecId and m_score
 * carry state between these steps.
 */
#include "utAddEditMonitoringisShedegi.h"
#include "ui_utAddEditMonitoringisShedegi.h"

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

using namespace fieldwork;

namespace {
// A date edit cannot be empty: the day before this stands for "no date".
const QDate kNoDate(1900, 1, 1);
} // namespace

// Creates the monitoring editor; the other registers' editors go through the protected constructor
// with their own kind.
TfrAddEditMonitoringisShedegi::TfrAddEditMonitoringisShedegi(QWidget *parent)
    : TfrAddEditMonitoringisShedegi(FieldFormKind::Monitoring, parent)
{
}

// m_spec is a reference to what fieldFormSpec returns, so that object must outlive the editor; all
// four look-up datasets use the same provider and differ only in the command text set below.
TfrAddEditMonitoringisShedegi::TfrAddEditMonitoringisShedegi(FieldFormKind kind, QWidget *parent)
    : TfrAddEditDataForm(parent), m_spec(fieldFormSpec(kind)), ui(new Ui::TfrAddEditMonitoringisShedegi),
      m_reasons(new QButtonGroup(this)),
      cdsGetDecl(new ClientDataSet(QStringLiteral("dspPrepareData"), this)),
      cdsCheckDecl(new ClientDataSet(QStringLiteral("dspPrepareData"), this)),
      cdsGetSocAgent(new ClientDataSet(QStringLiteral("dspPrepareData"), this)),
      cdsCheckPID(new ClientDataSet(QStringLiteral("dspPrepareData"), this))
{
    // The generated controls go into the base form's client area, so the base class's own frame
    // and buttons stay around them.
    ui->setupUi(clientArea());
    setObjectName(m_spec.editorObjectName);
    cdsGetDecl->setObjectName(QStringLiteral("cdsGetDecl"));
    cdsGetDecl->setCommandText(kGetDeclSQL);
    cdsCheckDecl->setObjectName(QStringLiteral("cdsCheckDecl"));
    cdsCheckDecl->setCommandText(kCheckDeclSQL);
    cdsGetSocAgent->setObjectName(QStringLiteral("cdsGetSocAgent"));
    cdsGetSocAgent->setCommandText(kGetSocAgentSQL);
    cdsCheckPID->setObjectName(QStringLiteral("cdsCheckPID"));
    cdsCheckPID->setCommandText(kCheckPidSQL);
    resize(780, 660);

    // Set before showLegacyAsUnicode runs over the client area, so the agent label is part of that
    // pass.
    ui->lbSACode->setText(m_spec.agentLabel);
    showLegacyAsUnicode(clientArea());

    ui->dmeFID->setLabelText(QStringLiteral("ÏãÀáÉÓ ÓÀÉÃÄÍÔÉ×ÉÊÀÝÉÏ ÍÏÌÄÒÉ :"));
    // Twelve digits for the family number; the PID mask below allows eleven.
    ui->dmeFID->setMaskText(QStringLiteral("999999999999;0;0"));
    // The check callback decides whether the typed value is accepted; dmeFIDExit runs only once
    // the value is confirmed.
    ui->dmeFID->setOnCheck([this](const QString &v, bool &mustReturn) { return dmeFIDCheck(v, mustReturn); });
    connect(ui->dmeFID, &TDoubleMaskEdit::valueConfirmed, this, [this] { dmeFIDExit(); });
    ui->dmePID->setLabelText(QStringLiteral(
        "ოჯახის უფლებამოსილი წარმომადგენლის/სრულწლოვანი, ქმედუნარიანი წევრისპირადი #:"));
    ui->dmePID->setMaskText(QStringLiteral("99999999999;0;0"));
    ui->dmePID->setOnCheck([this](const QString &v, bool &mustReturn) { return dmePIDCheck(v, mustReturn); });

    // Both masks are given in edit-mask form and converted, allowing four digits each.
    ui->edZipCode->setInputMask(inputMaskFromEditMask(QStringLiteral("9999;1;0")));
    ui->edSACode->setInputMask(inputMaskFromEditMask(QStringLiteral("9999;1;0")));
    // Lets eventFilter see edSACode losing focus, which refills the agent combo.
    ui->edSACode->installEventFilter(this);
    ui->edScore->setText(QStringLiteral("0"));
    // Only registers whose spec allows it let the user type the head of department.
    ui->edUfrosi->setEnabled(m_spec.headEditable);

    // A QDateEdit shows its special value text when its date equals the minimum, so kNoDate
    // appears as a blank field.
    for (QDateEdit *d : {ui->edLastVisitDate, ui->edVisitDate}) {
        d->setMinimumDate(kNoDate);
        d->setSpecialValueText(QStringLiteral(" "));
    }
    ui->edLastVisitDate->setDate(kNoDate);
    // The visit date may lie at most one year ahead and starts at today.
    ui->edVisitDate->setMaximumDate(QDate::currentDate().addYears(1));
    ui->edVisitDate->setDate(QDate::currentDate());

    // Reasons: radio buttons in the register's number of columns; none chosen at first.
    for (int i = 0; i < m_spec.reasons.size(); ++i) {
        auto *rb = new QRadioButton(m_spec.reasons.at(i), ui->rgReason);
        rb->setObjectName(QStringLiteral("rbReason%1").arg(i));
        // Buttons fill a grid row by row; with 5 reasons in 2 columns, index 3 lands in row 1,
        // column 1 and index 4 in row 2, column 0, so reasonColumns must be at least 1.
        ui->lyReason->addWidget(rb, i / m_spec.reasonColumns, i % m_spec.reasonColumns);
        // The button id equals the reason's index, which is what reasonIndex returns and what is
        // stored.
        m_reasons->addButton(rb, i);
    }
    // Registers without reasons also hide the comment, which only accompanies a reason.
    const bool reasons = !m_spec.reasons.isEmpty();
    ui->rgReason->setVisible(reasons);
    ui->edComment->setVisible(reasons);
    ui->lbComment->setVisible(reasons);
    if (!reasons)
        resize(780, 540); // without the reason and the comment the form is shorter

    // FormCreate: the regions.
    prFillComboFromSQL(ui->cbRegion, m_spec.regionComboSQL, QStringLiteral("DEPT_ID"), QStringLiteral("DESCRIP"), false);
    ui->dmeFID->setFocus();
}

TfrAddEditMonitoringisShedegi::~TfrAddEditMonitoringisShedegi() = default;

TDoubleMaskEdit *TfrAddEditMonitoringisShedegi::dmeFID() const { return ui->dmeFID; }
QLineEdit *TfrAddEditMonitoringisShedegi::edZipCode() const { return ui->edZipCode; }
QComboBox *TfrAddEditMonitoringisShedegi::cbRegion() const { return ui->cbRegion; }
QComboBox *TfrAddEditMonitoringisShedegi::cbDistrict() const { return ui->cbDistrict; }
QLineEdit *TfrAddEditMonitoringisShedegi::edAddress() const { return ui->edAddress; }
QDateEdit *TfrAddEditMonitoringisShedegi::edLastVisitDate() const { return ui->edLastVisitDate; }
QLineEdit *TfrAddEditMonitoringisShedegi::edScore() const { return ui->edScore; }
QLineEdit *TfrAddEditMonitoringisShedegi::edUfrosi() const { return ui->edUfrosi; }
TDoubleMaskEdit *TfrAddEditMonitoringisShedegi::dmePID() const { return ui->dmePID; }
QLineEdit *TfrAddEditMonitoringisShedegi::edSACode() const { return ui->edSACode; }
QLabel *TfrAddEditMonitoringisShedegi::lbSACode() const { return ui->lbSACode; }
QComboBox *TfrAddEditMonitoringisShedegi::cbSAgent() const { return ui->cbSAgent; }
QDateEdit *TfrAddEditMonitoringisShedegi::edVisitDate() const { return ui->edVisitDate; }
QGroupBox *TfrAddEditMonitoringisShedegi::rgReason() const { return ui->rgReason; }
QLineEdit *TfrAddEditMonitoringisShedegi::edComment() const { return ui->edComment; }

int TfrAddEditMonitoringisShedegi::reasonIndex() const
{
    // Yields -1 when no button is checked, matching the "none" of FieldFormEntry::reason.
    return m_reasons->checkedButton() ? m_reasons->checkedId() : -1;
}

void TfrAddEditMonitoringisShedegi::setReasonIndex(int index)
{
    // Any index without a button, such as -1, clears the choice; an exclusive group won't let its
    // checked button be unchecked, so exclusivity is switched off for that one step.
    if (QAbstractButton *b = m_reasons->button(index)) {
        b->setChecked(true);
    } else if (QAbstractButton *c = m_reasons->checkedButton()) {
        m_reasons->setExclusive(false);
        c->setChecked(false);
        m_reasons->setExclusive(true);
    }
}

bool TfrAddEditMonitoringisShedegi::isLastVisitDateEmpty() const
{
    // kNoDate is the blank value, so comparing with it tells whether a date is shown.
    return ui->edLastVisitDate->date() == kNoDate;
}

// ---------------------------------------------------------------- family

bool TfrAddEditMonitoringisShedegi::dmeFIDCheck(const QString &stValue, bool &MustReturn)
{
    // A missing family is refused without a message here; an exception shows the error and
    // refuses, setting MustReturn only when focus is not on the Cancel button.
    try {
        cdsCheckDecl->Close();
        cdsCheckDecl->ParamByName(QStringLiteral("FID")).setAsString(stValue.trimmed());
        cdsCheckDecl->Open();
        const bool found = !cdsCheckDecl->isEmpty();
        // Closed right after the emptiness test, so each check opens the dataset again with its
        // new parameter.
        cdsCheckDecl->Close();
        MustReturn = !found;
        return found;
    } catch (const std::exception &e) {
        cdsCheckDecl->Close();
        DialogService::showError(this, e);
        MustReturn = QApplication::focusWidget() != btCancel();
        return false;
    }
}

void TfrAddEditMonitoringisShedegi::clearFamilyData()
{
    // Empties everything copied from a family; the district combo is cleared entirely because its
    // items belong to the previous region.
    ui->edZipCode->clear();
    ui->edAddress->clear();
    ui->edLastVisitDate->setDate(kNoDate);
    m_score = 0;
    ui->edScore->setText(QStringLiteral("0"));
    ui->cbRegion->setCurrentIndex(-1);
    ui->cbDistrict->clear();
}

void TfrAddEditMonitoringisShedegi::fillDistricts(int regionId)
{
    prFillComboFromSQL(ui->cbDistrict, districtComboSQL(regionId), QStringLiteral("DEPT_ID"), QStringLiteral("DESCRIP"),
                       false);
}

void TfrAddEditMonitoringisShedegi::dmeFIDExit()
{
    const QString fid = ui->dmeFID->value().trimmed();
    // An empty or all-zero number stands for no family, and the data already shown is left as it
    // is.
    if (fid.isEmpty() || fid == QLatin1String("000000000000"))
        return;
    // Where the member must belong to the family, a member checked against another family
    // does not stay: the private number is typed again for this one.
    if (m_spec.checksPid && fid != m_pidFid) {
        ui->dmePID->clear();
        m_pidFid.clear();
    }
    try {
        cdsCheckDecl->Close();
        cdsCheckDecl->ParamByName(QStringLiteral("FID")).setAsString(fid);
        cdsCheckDecl->Open();
        // An unknown family changes nothing; dmeFIDCheck has already refused it.
        if (cdsCheckDecl->isEmpty()) {
            cdsCheckDecl->Close();
            return;
        }
        // Another family: its own data replaces what was shown.
        clearFamilyData();
        ui->edZipCode->setText(fnVarToStr(cdsCheckDecl->FieldByName(QStringLiteral("ZIP_CODE"))));
        // Only the address is converted from the legacy encoding; the postal code is shown as
        // stored.
        ui->edAddress->setText(fnGeoToUnicode(fnVarToStr(cdsCheckDecl->FieldByName(QStringLiteral("FULL_ADDRESS")))));
        const QDate visit = cdsCheckDecl->FieldByName(QStringLiteral("VISIT_DATE")).asDate();
        ui->edLastVisitDate->setDate(visit.isValid() ? visit : kNoDate);
        m_score = fnVarToFloat(cdsCheckDecl->FieldByName(QStringLiteral("FAMILY_SCORE")));
        // The field shows the score cut to a whole number (57.8 shows as 57), while m_score keeps
        // 57.8 for the write.
        ui->edScore->setText(QString::number(qint64(m_score)));
        // REGION_ID holds the district, and dividing by 100 gives its region: 1203 selects region
        // 12, loads region 12's districts, then selects 1203.
        const int district = fnVarToInt(cdsCheckDecl->FieldByName(QStringLiteral("REGION_ID")));
        cdsCheckDecl->Close();
        // The district combo has to be filled for the region before the district can be selected
        // in it.
        comboSelectId(ui->cbRegion, district / 100);
        fillDistricts(district / 100);
        comboSelectId(ui->cbDistrict, district);
    } catch (const std::exception &e) {
        cdsCheckDecl->Close();
        DialogService::showError(this, e);
    }
}

// ---------------------------------------------------------------- member and agent

bool TfrAddEditMonitoringisShedegi::dmePIDCheck(const QString &stValue, bool &MustReturn)
{
    // Registers without the member check accept any private number.
    if (!m_spec.checksPid)
        return true;
    // MustReturn is set before the query, whatever its outcome.
    MustReturn = QApplication::focusWidget() != btCancel();
    try {
        cdsCheckPID->Close();
        cdsCheckPID->ParamByName(QStringLiteral("FID")).setAsString(ui->dmeFID->value().trimmed());
        cdsCheckPID->ParamByName(QStringLiteral("PID")).setAsString(stValue.trimmed());
        cdsCheckPID->Open();
        const bool member = !cdsCheckPID->isEmpty();
        cdsCheckPID->Close();
        if (!member)
            DialogService::showMessage(this, msg::PidNotInFamily);
        // Remembers the family the member was confirmed for; dmeFIDExit clears the PID when the
        // FID no longer matches it, and a refusal clears it so nothing counts as checked.
        m_pidFid = member ? ui->dmeFID->value().trimmed() : QString();
        return member;
    } catch (const std::exception &e) {
        cdsCheckPID->Close();
        DialogService::showError(this, e);
        return false;
    }
}

void TfrAddEditMonitoringisShedegi::edSACodeExit()
{
    const QString code = TDoubleMaskEdit::editText(ui->edSACode).trimmed();
    // Read before the refill replaces the combo's items.
    const int chosen = comboSelectedId(ui->cbSAgent);
    try {
        prFillComboFromSQL(ui->cbSAgent, kAgentsByCodeSQL, {makeParam(QStringLiteral("SACODE"), code)},
                           QStringLiteral("REC_ID"), QStringLiteral("FULL_NAME"), false);
        // Leaving the code unchanged keeps the agent already chosen.
        if (chosen != kAnyItemId)
            comboSelectId(ui->cbSAgent, chosen);
    } catch (const std::exception &e) {
        DialogService::showError(this, e);
    }
}

bool TfrAddEditMonitoringisShedegi::eventFilter(QObject *watched, QEvent *event)
{
    // Only edSACode's focus-out is handled here; every event still goes on to the base class.
    if (watched == ui->edSACode && event->type() == QEvent::FocusOut)
        edSACodeExit();
    return TfrAddEditDataForm::eventFilter(watched, event);
}

// ---------------------------------------------------------------- load

void TfrAddEditMonitoringisShedegi::PrepareData()
{
    // The base class runs first; the row is then read with the spec's own prepare query.
    TfrAddEditDataForm::PrepareData();
    cdsPrepare->Close();
    cdsPrepare->setCommandText(m_spec.prepareSQL());
    cdsPrepare->ParamByName(QStringLiteral("REC_ID")).setAsInteger(iRecId);
    cdsPrepare->Open();
    // With no row the form keeps its defaults.
    if (cdsPrepare->isEmpty()) {
        cdsPrepare->Close();
        return;
    }
    auto field = [this](const char *name) { return cdsPrepare->FieldByName(QString::fromLatin1(name)); };
    iDeclRecId = fnVarToInt(field("LAST_DECL_REC_ID"));
    m_loadedFid = fnVarToStr(field("FID"));
    // The loaded member counts as checked for the loaded family, so leaving the FID unchanged does
    // not clear the PID.
    m_pidFid = m_loadedFid.trimmed();
    ui->dmeFID->setValue(m_loadedFid);
    ui->dmePID->setValue(fnVarToStr(field("FAMILY_OWNER")));
    ui->edZipCode->setText(fnVarToStr(field("ZIP_CODE")));
    ui->edAddress->setText(fnVarToStr(field("ADDRESS")));
    const int district = fnVarToInt(field("REGION_ID"));
    const int agentId = fnVarToInt(field("SACODE"));
    ui->edUfrosi->setText(fnVarToStr(field("HEAD_OF_DEPARTAMENT")));
    const QDate opDate = field("OP_DATE").asDate();
    ui->edVisitDate->setDate(opDate.isValid() ? opDate : kNoDate);
    m_score = fnVarToFloat(field("SCORE"));
    ui->edScore->setText(QString::number(qint64(m_score)));
    if (!m_spec.reasons.isEmpty()) {
        ui->edComment->setText(fnVarToStr(field("REASON_COMMENT")));
        // A null REASON becomes -1, which setReasonIndex treats as no choice.
        setReasonIndex(field("REASON").isNull() ? -1 : fnVarToInt(field("REASON")));
    }
    cdsPrepare->Close();

    // The last visit date comes from the declaration view, found by the row's declaration id or
    // its FID.
    cdsGetDecl->Close();
    cdsGetDecl->ParamByName(QStringLiteral("REC_ID")).setAsInteger(iDeclRecId);
    cdsGetDecl->ParamByName(QStringLiteral("FID")).setAsString(m_loadedFid);
    cdsGetDecl->Open();
    const QDate visit = cdsGetDecl->isEmpty() ? QDate() : cdsGetDecl->FieldByName(QStringLiteral("VISIT_DATE")).asDate();
    ui->edLastVisitDate->setDate(visit.isValid() ? visit : kNoDate);
    cdsGetDecl->Close();

    // Same order as in dmeFIDExit: region, then its districts, then the district.
    comboSelectId(ui->cbRegion, district / 100);
    fillDistricts(district / 100);
    comboSelectId(ui->cbDistrict, district);

    // SACODE holds the agent's REC_ID: show the agent's four-digit code and list its contracts.
    cdsGetSocAgent->Close();
    cdsGetSocAgent->ParamByName(QStringLiteral("SACODE")).setAsInteger(agentId);
    cdsGetSocAgent->Open();
    if (!cdsGetSocAgent->isEmpty()) {
        ui->edSACode->setText(fnVarToStr(cdsGetSocAgent->FieldByName(QStringLiteral("SACODE"))));
        cdsGetSocAgent->Close();
        // Fills the combo with every agent having that code before the row's own agent is
        // selected.
        edSACodeExit();
        comboSelectId(ui->cbSAgent, agentId);
    }
    // Also closes the dataset when no agent was found.
    cdsGetSocAgent->Close();
}

// ---------------------------------------------------------------- save

FieldFormEntry TfrAddEditMonitoringisShedegi::currentEntry() const
{
    FieldFormEntry e;
    e.fid = ui->dmeFID->shownValue();
    e.pid = ui->dmePID->shownValue();
    e.reason = reasonIndex();
    e.comment = ui->edComment->text().trimmed();
    // -1 when the combo has no current item, which validation reports as missing.
    e.districtId = ui->cbDistrict->currentIndex() >= 0 ? comboSelectedId(ui->cbDistrict) : -1;
    e.agentId = ui->cbSAgent->currentIndex() >= 0 ? comboSelectedId(ui->cbSAgent) : -1;
    // kNoDate leaves visitDate as a null QDate.
    if (ui->edVisitDate->date() != kNoDate)
        e.visitDate = ui->edVisitDate->date();
    e.zipCode = TDoubleMaskEdit::editText(ui->edZipCode).trimmed();
    e.address = ui->edAddress->text().trimmed();
    // Taken from m_score rather than the field, so the fractional part is written.
    e.score = m_score;
    e.head = ui->edUfrosi->text().trimmed();
    return e;
}

void TfrAddEditMonitoringisShedegi::focusFault(FieldFormFault f)
{
    switch (f) {
    case FieldFormFault::NoFid: ui->dmeFID->setFocus(); break;
    case FieldFormFault::NoPid: ui->dmePID->setFocus(); break;
    case FieldFormFault::NoReason:
        // The first reason button takes focus; the group itself does when there are no buttons.
        if (QAbstractButton *b = m_reasons->button(0))
            b->setFocus();
        else
            ui->rgReason->setFocus();
        break;
    case FieldFormFault::NoComment: ui->edComment->setFocus(); break;
    // The district is never typed; it comes from the family, so the cursor goes back to the FID.
    case FieldFormFault::NoDistrict: ui->dmeFID->setFocus(); break;
    case FieldFormFault::NoAgent: ui->edSACode->setFocus(); break;
    case FieldFormFault::None: break;
    }
}

int TfrAddEditMonitoringisShedegi::resolveDeclaration(const QString &fid)
{
    cdsGetDecl->Close();
    // With REC_ID bound to 0 the look-up depends on the FID; the first row's REC_ID is used.
    cdsGetDecl->ParamByName(QStringLiteral("REC_ID")).setAsInteger(0);
    cdsGetDecl->ParamByName(QStringLiteral("FID")).setAsString(fid);
    cdsGetDecl->Open();
    const int id = cdsGetDecl->isEmpty() ? 0 : fnVarToInt(cdsGetDecl->FieldByName(QStringLiteral("REC_ID")));
    cdsGetDecl->Close();
    if (id == 0)
        DialogService::showMessage(this, msg::FidNotFound);
    return id;
}

bool TfrAddEditMonitoringisShedegi::prSaveData()
{
    const FieldFormEntry e = currentEntry();
    const FieldFormFault fault = fnValidateFieldForm(m_spec, e);
    if (fault != FieldFormFault::None) {
        DialogService::showMessage(this, faultMessage(fault));
        focusFault(fault);
        return false;
    }
    // The loaded row keeps its declaration; a new record, or a row moved to another family,
    // refers to that family's declaration (found here, never kept for the next record).
    const bool sameFamily = fFormMode == fmEdit && e.fid == m_loadedFid;
    // A loaded row whose declaration id is 0 is still resolved by its FID below.
    int declId = sameFamily ? iDeclRecId : 0;
    if (declId == 0) {
        declId = resolveDeclaration(e.fid);
        // Without a declaration nothing is written and the form stays open.
        if (declId == 0)
            return false;
    }
    // The owner is the session's user; in edit mode the row's owner and state are kept.
    prepareFieldFormWrite(*cdsExec, m_spec, e, fFormMode == fmEdit, iRecId, declId, session().USER_ID);
    return fnExecSave([this] { return cdsExec->Execute(); });
}

void TfrAddEditMonitoringisShedegi::prClearInput()
{
    // The next result is another family: only the FID and the member are cleared.
    ui->dmeFID->clear();
    ui->dmePID->clear();
    // The next private number has to be checked again against the next family.
    m_pidFid.clear();
    ui->dmeFID->setFocus();
}

} // namespace zvk
