/*
 * Builds and saves a request to correct one declared family member's personal data. A confirmed
 * FID fills the member-number list from the declaration's PERSON_COUNT, and choosing a member
 * loads that member's old data and copies the old birth date as the new one. dmePIDCheck checks
 * the new private number against the registry and the declarations, then records in m_confirmed
 * what it confirmed. request() sets confirmed only while the FID, member, number and birth date
 * still equal those values. prSaveData validates and inserts, and PrepareData reloads a saved
 * request. Blank dates are represented by a sentinel minimum date in each QDateEdit.
 */
#include "utAddEditCorrectPersonLog.h"
#include "ui_utAddEditCorrectPersonLog.h"

#include "AppContext.h"
#include "ClientDataSet.h"
#include "DialogService.h"
#include "DoubleMaskEdit.h"
#include "DropDownOnEntry.h"
#include "GeoText.h"
#include "Helpers.h"
#include "Session.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>

namespace zvk {

using namespace corrections;

namespace {
// The sentinel that stands for "no date" in the optional date edits.
const QDate kNoDate(1900, 1, 1);
} // namespace

// QDateEdit shows the special value text whenever its value equals the minimum. Setting the
// minimum to the sentinel therefore makes "no date" appear blank.
void prepareOptionalDate(QDateEdit *edit)
{
    edit->setMinimumDate(kNoDate);
    edit->setSpecialValueText(QStringLiteral(" "));
    edit->setDate(kNoDate);
}

void setOptionalDate(QDateEdit *edit, const QDate &date)
{
    // An invalid date, such as a null BIRTH_DATE field, maps to the sentinel and shows blank.
    edit->setDate(date.isValid() ? date : kNoDate);
}

QDate optionalDate(const QDateEdit *edit)
{
    // This reverses setOptionalDate: the sentinel reads back as an invalid QDate, so 1900-01-01
    // itself cannot be entered as a real date.
    return edit->date() == kNoDate ? QDate() : edit->date();
}

TfrAddEditCorrectPersonLog::TfrAddEditCorrectPersonLog(QWidget *parent)
    : TfrAddEditDataForm(parent), ui(new Ui::TfrAddEditCorrectPersonLog),
      cdsCheckDecl(new ClientDataSet(QStringLiteral("dspPrepareData"), this)),
      cdsGetDeclPerson(new ClientDataSet(QStringLiteral("dspPrepareData"), this)),
      cdsGetFamilyDatyaPerson(new ClientDataSet(QStringLiteral("dspPrepareData"), this))
{
    ui->setupUi(clientArea());
    resize(620, 640);
    cdsCheckDecl->setObjectName(QStringLiteral("cdsCheckDecl"));
    cdsGetDeclPerson->setObjectName(QStringLiteral("cdsGetDeclPerson"));
    cdsGetFamilyDatyaPerson->setObjectName(QStringLiteral("cdsGetFamilyDatyaPerson"));
    // The command texts are set once; each query fills in only its parameters before opening.
    cdsGetDeclPerson->setCommandText(kDeclPersonSql);
    cdsGetFamilyDatyaPerson->setCommandText(kOtherHolderSql);

    ui->dmeFID->setLabelText(QStringLiteral("ÏãÀáÉÓ ÓÀÉÃÄÍÔÉ×ÉÊÀÝÉÏ ÍÏÌÄÒÉ :"));
    ui->dmeFID->setMaskText(kFidMask);
    ui->dmeFID->setOnCheck([this](const QString &v, bool &mustReturn) { return dmeFIDCheck(v, mustReturn); });
    connect(ui->dmeFID, &TDoubleMaskEdit::valueConfirmed, this, [this] { dmeFIDExit(); });
    ui->dmePID->setLabelText(QStringLiteral("პირადი ნომერი:"));
    ui->dmePID->setMaskText(kPidMask);
    ui->dmePID->setOnCheck([this](const QString &v, bool &mustReturn) { return dmePIDCheck(v, mustReturn); });
    ui->edOldPid->setInputMask(inputMaskFromEditMask(kPidMask));
    for (QComboBox *cb : {ui->cbOldSex, ui->cbSex}) {
        // Index 0 is the first item added and index 1 the second. cbItemNoExit maps a true SEX to
        // 0 and false to 1, and PrepareData maps stored values through sexToIndex.
        cb->addItems({QStringLiteral("მამრობითი"), QStringLiteral("მდედრობითი")});
        cb->setCurrentIndex(-1);
    }
    prepareOptionalDate(ui->edOldBirthDate);
    prepareOptionalDate(ui->edBirthDate);
    // activated fires only on a user choice. The programmatic setCurrentIndex in PrepareData
    // therefore does not reload the member's data.
    connect(ui->cbItemNo, &QComboBox::activated, this, [this] { cbItemNoExit(); });
    TDropDownOnEntry::install({ui->cbItemNo});
    showLegacyAsUnicode(this);
    prClearInput();
}

TfrAddEditCorrectPersonLog::~TfrAddEditCorrectPersonLog() = default;

TDoubleMaskEdit *TfrAddEditCorrectPersonLog::dmeFID() const { return ui->dmeFID; }
QComboBox *TfrAddEditCorrectPersonLog::cbItemNo() const { return ui->cbItemNo; }
QLineEdit *TfrAddEditCorrectPersonLog::edOldPid() const { return ui->edOldPid; }
QDateEdit *TfrAddEditCorrectPersonLog::edOldBirthDate() const { return ui->edOldBirthDate; }
QLineEdit *TfrAddEditCorrectPersonLog::edOldFirstName() const { return ui->edOldFirstName; }
QLineEdit *TfrAddEditCorrectPersonLog::edOldLastName() const { return ui->edOldLastName; }
QComboBox *TfrAddEditCorrectPersonLog::cbOldSex() const { return ui->cbOldSex; }
QDateEdit *TfrAddEditCorrectPersonLog::edBirthDate() const { return ui->edBirthDate; }
TDoubleMaskEdit *TfrAddEditCorrectPersonLog::dmePID() const { return ui->dmePID; }
QLineEdit *TfrAddEditCorrectPersonLog::edFirstName() const { return ui->edFirstName; }
QLineEdit *TfrAddEditCorrectPersonLog::edLastName() const { return ui->edLastName; }
QComboBox *TfrAddEditCorrectPersonLog::cbSex() const { return ui->cbSex; }
QLineEdit *TfrAddEditCorrectPersonLog::edDocNo() const { return ui->edDocNo; }
QLineEdit *TfrAddEditCorrectPersonLog::edComment() const { return ui->edComment; }

bool TfrAddEditCorrectPersonLog::dmeFIDCheck(const QString &fid, bool &mustReturn)
{
    // Also passes iDeclRecId's address to the shared declaration check.
    return checkDeclaredFid(this, *cdsCheckDecl, fid, mustReturn, &iDeclRecId);
}

void TfrAddEditCorrectPersonLog::dmeFIDExit()
{
    try {
        // On success the member list is rebuilt as "1" to PERSON_COUNT. For example, a count of 3
        // gives items 1, 2 and 3, where index i means member i+1. A count of 0 leaves the list
        // empty.
        if (openDeclaration(*cdsCheckDecl, ui->dmeFID->value())) {
            const int count = fnVarToInt(cdsCheckDecl->FieldByName(QStringLiteral("PERSON_COUNT")));
            // Overwrites any earlier value with the declaration's REC_ID, including the one
            // PrepareData read from the request row.
            iDeclRecId = fnVarToInt(cdsCheckDecl->FieldByName(QStringLiteral("REC_ID")));
            ui->cbItemNo->clear();
            for (int i = 1; i <= count; ++i)
                ui->cbItemNo->addItem(QString::number(i));
            // No member is preselected, so cbItemNoExit does nothing until the user picks one.
            ui->cbItemNo->setCurrentIndex(-1);
            cdsCheckDecl->Close();
        }
    } catch (const std::exception &e) {
        DialogService::showError(this, e);
    }
}

void TfrAddEditCorrectPersonLog::cbItemNoExit()
{
    // Index -1 means no member is chosen, so there is nothing to load.
    if (ui->cbItemNo->currentIndex() < 0)
        return;
    try {
        WaitIndicator wait;
        cdsGetDeclPerson->Close();
        cdsGetDeclPerson->ParamByName(QStringLiteral("FID")).setAsString(ui->dmeFID->value().trimmed());
        // The member number is the index plus one; index 2 queries ITEM_NO 3.
        cdsGetDeclPerson->ParamByName(QStringLiteral("ITEM_NO")).setAsInteger(ui->cbItemNo->currentIndex() + 1);
        cdsGetDeclPerson->Open();
        // When no row is found, the old edits keep whatever they showed before.
        if (!cdsGetDeclPerson->isEmpty()) {
            setOptionalDate(ui->edOldBirthDate, cdsGetDeclPerson->FieldByName(QStringLiteral("BIRTH_DATE")).asDate());
            ui->edOldFirstName->setText(fnGeoToUnicode(fnVarToStr(cdsGetDeclPerson->FieldByName(QStringLiteral("FIRST_NAME")))));
            ui->edOldLastName->setText(fnGeoToUnicode(fnVarToStr(cdsGetDeclPerson->FieldByName(QStringLiteral("LAST_NAME")))));
            ui->edOldPid->setText(fnVarToStr(cdsGetDeclPerson->FieldByName(QStringLiteral("PID"))));
            const Field sex = cdsGetDeclPerson->FieldByName(QStringLiteral("SEX"));
            // A null SEX clears the selection; true selects index 0 and false selects index 1.
            ui->cbOldSex->setCurrentIndex(sex.isNull() ? -1 : (sex.asBoolean() ? 0 : 1));
        }
        cdsGetDeclPerson->Close();
        // The old birth date is the starting point of the new data.
        ui->edBirthDate->setDate(ui->edOldBirthDate->date());
    } catch (const std::exception &e) {
        DialogService::showError(this, e);
    }
}

void TfrAddEditCorrectPersonLog::clearNewPerson()
{
    ui->edFirstName->clear();
    ui->edLastName->clear();
    ui->cbSex->setCurrentIndex(-1);
}

bool TfrAddEditCorrectPersonLog::dmePIDCheck(const QString &pid, bool &mustReturn)
{
    const std::optional<RegistryPerson> person = lookupRegistryPerson(pid);
    std::optional<int> others;
    // The holder count is queried only when the registry has a valid birth date equal to the new
    // birth date. Otherwise, or if the query throws, others stays empty for evaluatePidCheck.
    if (person && person->birthDate.isValid() && person->birthDate == optionalDate(ui->edBirthDate)) {
        try {
            WaitIndicator wait;
            cdsGetFamilyDatyaPerson->Close();
            cdsGetFamilyDatyaPerson->ParamByName(QStringLiteral("PID")).setAsString(pid.trimmed());
            cdsGetFamilyDatyaPerson->ParamByName(QStringLiteral("FID")).setAsString(ui->dmeFID->value().trimmed());
            cdsGetFamilyDatyaPerson->ParamByName(QStringLiteral("ITEM_NO")).setAsInteger(ui->cbItemNo->currentIndex() + 1);
            cdsGetFamilyDatyaPerson->Open();
            others = fnVarToInt(cdsGetFamilyDatyaPerson->FieldByName(QStringLiteral("CNT")));
            cdsGetFamilyDatyaPerson->Close();
        } catch (const std::exception &) {
            others.reset();
        }
    }
    // The old confirmation is dropped before every check, so only the Ok branch leaves m_confirmed
    // set.
    m_confirmed.reset();
    switch (evaluatePidCheck(person, optionalDate(ui->edBirthDate), others)) {
    case PidCheck::Ok:
        // Records exactly what was confirmed, so that request() can detect later changes to any of
        // these four values.
        m_confirmed = Confirmed{ui->dmeFID->value().trimmed(), ui->cbItemNo->currentIndex() + 1, pid.trimmed(),
                                optionalDate(ui->edBirthDate)};
        ui->edFirstName->setText(person->firstName);
        ui->edLastName->setText(person->lastName);
        ui->cbSex->setCurrentIndex(person->genderIndex);
        mustReturn = false;
        return true;
    // A mismatch or another holder returns false and shows why. The new names stay as they were.
    case PidCheck::BirthMismatch:
        DialogService::showMessage(this, msg::NotInRegistry);
        return false;
    case PidCheck::OtherHolder:
        DialogService::showMessage(this, msg::InOtherFamily);
        return false;
    case PidCheck::Failed:
        break;
    }
    // The number stays in the input, but no names: the save refuses until a check succeeds.
    DialogService::showMessage(this, msg::SearchError);
    // A failed check still accepts the number, but empties the names and sex.
    clearNewPerson();
    mustReturn = false;
    return true;
}

PersonCorrection TfrAddEditCorrectPersonLog::request() const
{
    PersonCorrection c;
    c.declRecId = iDeclRecId;
    c.fid = ui->dmeFID->shownValue();
    c.itemNo = ui->cbItemNo->currentIndex() + 1;
    // The old private number is raw edit text, while the old names are converted back to the
    // stored legacy encoding.
    c.oldData.pid = TDoubleMaskEdit::editText(ui->edOldPid);
    c.oldData.firstName = fnUnicodeToGeo(ui->edOldFirstName->text());
    c.oldData.lastName = fnUnicodeToGeo(ui->edOldLastName->text());
    c.oldData.sex = indexToSex(ui->cbOldSex->currentIndex());
    c.oldData.birthDate = optionalDate(ui->edOldBirthDate);
    c.newData.pid = ui->dmePID->shownValue();
    c.newData.firstName = ui->edFirstName->text();
    c.newData.lastName = ui->edLastName->text();
    c.newData.sex = indexToSex(ui->cbSex->currentIndex());
    c.newData.birthDate = optionalDate(ui->edBirthDate);
    c.comment = ui->edComment->text();
    c.docNo = ui->edDocNo->text();
    // True only if a confirmation exists and all four values still match. For example, changing
    // the new birth date after the registry check makes this false.
    c.confirmed = m_confirmed && m_confirmed->fid == c.fid && m_confirmed->itemNo == c.itemNo
                  && m_confirmed->pid == c.newData.pid && m_confirmed->birthDate == c.newData.birthDate;
    return c;
}

void TfrAddEditCorrectPersonLog::PrepareData()
{
    // Closing first means no previous row lingers, and add mode keeps the cleared form.
    cdsPrepare->Close();
    if (fFormMode == fmAdd)
        return;
    cdsPrepare->setCommandText(kCorrectPersonPrepareSql);
    cdsPrepare->ParamByName(QStringLiteral("REC_ID")).setAsInteger(iRecId);
    cdsPrepare->Open();
    if (cdsPrepare->isEmpty())
        return;
    auto f = [this](const char *name) { return cdsPrepare->FieldByName(QString::fromLatin1(name)); };
    ui->dmeFID->setValue(fnVarToStr(f("FID")));
    iDeclRecId = fnVarToInt(f("DECLARATION_REC_ID"));
    // The member list must exist before the next line selects ITEM_NO - 1. dmeFIDExit also
    // replaces iDeclRecId when the declaration is found.
    dmeFIDExit();
    ui->cbItemNo->setCurrentIndex(fnVarToInt(f("ITEM_NO")) - 1);
    setOptionalDate(ui->edOldBirthDate, f("OLD_BIRTH_DATE").asDate());
    ui->edOldFirstName->setText(fnGeoToUnicode(fnVarToStr(f("OLD_FIRST_NAME"))));
    ui->edOldLastName->setText(fnGeoToUnicode(fnVarToStr(f("OLD_LAST_NAME"))));
    ui->edOldPid->setText(fnVarToStr(f("OLD_PID")));
    // A null OLD_SEX or NEW_SEX clears the sex selection.
    ui->cbOldSex->setCurrentIndex(f("OLD_SEX").isNull() ? -1 : sexToIndex(fnVarToInt(f("OLD_SEX"))));
    setOptionalDate(ui->edBirthDate, f("NEW_BIRTH_DATE").asDate());
    // m_confirmed is not restored from the saved row, so request() reports a loaded request as
    // unconfirmed.
    ui->dmePID->setValue(fnVarToStr(f("NEW_PID")));
    ui->edFirstName->setText(fnGeoToUnicode(fnVarToStr(f("NEW_FIRST_NAME"))));
    ui->edLastName->setText(fnGeoToUnicode(fnVarToStr(f("NEW_LAST_NAME"))));
    ui->cbSex->setCurrentIndex(f("NEW_SEX").isNull() ? -1 : sexToIndex(fnVarToInt(f("NEW_SEX"))));
    ui->edDocNo->setText(fnVarToStr(f("DOC_NO")));
    ui->edComment->setText(fnVarToStr(f("COMMENT")));
    cdsPrepare->Close();
    if (fFormMode == fmView)
        clientArea()->setEnabled(false);
}

bool TfrAddEditCorrectPersonLog::prSaveData()
{
    const PersonCorrection c = request();
    // When validation fails, focus goes to the field at fault. A missing FID goes to the FID, a
    // missing member to the member list, and everything else to the new private number.
    const PersonFault fault = validatePersonCorrection(c);
    if (fault != PersonFault::None) {
        DialogService::showMessage(this, personFaultMessage(fault));
        switch (fault) {
        case PersonFault::NoFid: ui->dmeFID->firstEdit()->setFocus(); break;
        case PersonFault::NoMember: ui->cbItemNo->setFocus(); break;
        default: ui->dmePID->firstEdit()->setFocus(); break;
        }
        return false;
    }
    // cdsExec is loaded with the request and the session's user id, then executed through
    // fnExecWrite.
    preparePersonInsert(*cdsExec, c, session().USER_ID);
    return fnExecWrite([this] { cdsExec->Execute(); });
}

void TfrAddEditCorrectPersonLog::prClearInput()
{
    ui->dmeFID->clear();
    // Resetting the declaration id and the confirmation means a new request starts with nothing
    // found or confirmed.
    iDeclRecId = 0;
    m_confirmed.reset();
    ui->cbItemNo->clear();
    ui->edOldPid->setText(kEmptyPid);
    // Through setOptionalDate, an invalid QDate becomes the blank sentinel.
    setOptionalDate(ui->edOldBirthDate, QDate());
    ui->edOldFirstName->clear();
    ui->edOldLastName->clear();
    ui->cbOldSex->setCurrentIndex(-1);
    setOptionalDate(ui->edBirthDate, QDate());
    ui->dmePID->clear();
    clearNewPerson();
    ui->edDocNo->clear();
    ui->edComment->clear();
    ui->dmeFID->firstEdit()->setFocus();
}

} // namespace zvk
