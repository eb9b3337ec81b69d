/*
 * Builds and saves a request to correct a family's address and representative. Once the FID is
 * confirmed, dmeFIDExit reads the declaration through cdsCheckDecl. It keeps the raw values in
 * m_old and shows them both as the old data and as the editable new data. It then enables or
 * disables the village list and refills the village and street lists. Leaving the representative's
 * private number fills the names and card number from the registry. request() pairs m_old with the
 * new edits converted back to the stored encoding, and prSaveData validates that pair and inserts
 * it in add mode only. PrepareData instead loads a saved request, taking the postal code, city,
 * municipality and region from its declaration.
 */
#include "utAddEditCorrectAddress.h"
#include "ui_utAddEditCorrectAddress.h"

#include "AppContext.h"
#include "ClientDataSet.h"
#include "DialogService.h"
#include "DoubleMaskEdit.h"
#include "DropDownOnEntry.h"
#include "GeoText.h"
#include "Helpers.h"
#include "PersonInfoService.h"
#include "Session.h"

#include <QComboBox>
#include <QLineEdit>

namespace zvk {

using namespace corrections;

namespace {
// shown converts a field's legacy-encoded text to Unicode for display. stored trims typed text and
// converts it back, so the two are inverses for untrimmed values.
QString shown(const Field &f) { return fnGeoToUnicode(fnVarToStr(f)); }
QString stored(const QString &text) { return fnUnicodeToGeo(text.trimmed()); }
} // namespace

TfrAddEditCorrectAddress::TfrAddEditCorrectAddress(QWidget *parent)
    : TfrAddEditDataForm(parent), ui(new Ui::TfrAddEditCorrectAddress),
      cdsCheckDecl(new ClientDataSet(QStringLiteral("dspPrepareData"), this))
{
    ui->setupUi(clientArea());
    resize(980, 620);
    cdsCheckDecl->setObjectName(QStringLiteral("cdsCheckDecl"));

    ui->dmeFID->setLabelText(QStringLiteral("ÏãÀáÉÓ ÓÀÉÃÄÍÔÉ×ÉÊÀÝÉÏ ÍÏÌÄÒÉ :"));
    ui->dmeFID->setMaskText(kFidMask);
    // The double-entry control asks dmeFIDCheck whether the agreed FID is acceptable. Its
    // valueConfirmed signal runs dmeFIDExit, which loads the declaration.
    ui->dmeFID->setOnCheck([this](const QString &v, bool &mustReturn) { return dmeFIDCheck(v, mustReturn); });
    connect(ui->dmeFID, &TDoubleMaskEdit::valueConfirmed, this, [this] { dmeFIDExit(); });
    // The edit-mask string is turned into Qt input-mask syntax by inputMaskFromEditMask. The same
    // conversion is applied to both private-number edits with kPidMask.
    ui->edOldZipCode->setInputMask(inputMaskFromEditMask(QStringLiteral("9999;1;0")));
    for (QLineEdit *e : {ui->edFO_OLD_PID, ui->edFO_PID})
        e->setInputMask(inputMaskFromEditMask(kPidMask));
    connect(ui->edFO_PID, &QLineEdit::editingFinished, this, &TfrAddEditCorrectAddress::edFO_PIDExit);
    TDropDownOnEntry::install({ui->edVillage, ui->edAddress});
    showLegacyAsUnicode(this);
    // Starts from the cleared state: zip edits hold "0000", private-number edits hold kEmptyPid,
    // and the combos are empty.
    prClearInput();
}

TfrAddEditCorrectAddress::~TfrAddEditCorrectAddress() = default;

TDoubleMaskEdit *TfrAddEditCorrectAddress::dmeFID() const { return ui->dmeFID; }
QComboBox *TfrAddEditCorrectAddress::edVillage() const { return ui->edVillage; }
QComboBox *TfrAddEditCorrectAddress::edAddress() const { return ui->edAddress; }

// Searches every descendant of the client area by object name and returns null when no QLineEdit
// has that name.
QLineEdit *TfrAddEditCorrectAddress::edit(const char *name) const
{
    return clientArea()->findChild<QLineEdit *>(QString::fromLatin1(name));
}

bool TfrAddEditCorrectAddress::dmeFIDCheck(const QString &fid, bool &mustReturn)
{
    // Shares the declaration check with the other correction forms, using this form's own data
    // set.
    return checkDeclaredFid(this, *cdsCheckDecl, fid, mustReturn);
}

void TfrAddEditCorrectAddress::dmeFIDExit()
{
    try {
        // The wait indicator lasts until the try block ends, including when an exception is
        // thrown.
        WaitIndicator wait;
        // When no declaration is opened, the form is left exactly as it was and m_old keeps its
        // previous values.
        if (!openDeclaration(*cdsCheckDecl, ui->dmeFID->value()))
            return;
        auto f = [this](const char *n) { return cdsCheckDecl->FieldByName(QString::fromLatin1(n)); };
        // m_old holds the raw stored texts, not the Unicode shown in the edits. Its brace order is
        // village, street, number, home 1, home 2, first name, last name, pass id, pass no.
        // newData in request() uses the same order, so old and new match field by field.
        m_old = {fnVarToStr(f("VILLAGE")), fnVarToStr(f("ADDRESS")), fnVarToStr(f("ADDRESS_NO")),
                 fnVarToStr(f("HOME_1")), fnVarToStr(f("HOME_2")), fnVarToStr(f("FO_FIRST_NAME")),
                 fnVarToStr(f("FO_LAST_NAME")), fnVarToStr(f("FO_PASS_ID")), fnVarToStr(f("FO_PASS_NO"))};
        // The address in the system ...
        ui->edOldZipCode->setText(fnVarToStr(f("ZIP_CODE")));
        ui->edOldCity->setText(shown(f("CITY")));
        ui->edOldGovernment->setText(shown(f("GOVERNMENT")));
        ui->edOldRegion->setText(shown(f("REGION")));
        ui->edOldVillage->setText(shown(f("VILLAGE")));
        ui->edOldAddress->setText(shown(f("ADDRESS")));
        ui->edOldAddressNo->setText(shown(f("ADDRESS_NO")));
        ui->edOldHome1->setText(shown(f("HOME_1")));
        ui->edOldHome2->setText(shown(f("HOME_2")));
        // Private numbers and zip codes are copied without conversion; only the text fields pass
        // through shown.
        ui->edFO_OLD_PID->setText(fnVarToStr(f("FO_PASS_ID")));
        ui->edFO_OLD_PASS_NO->setText(shown(f("FO_PASS_NO")));
        ui->edOLD_FO_FName->setText(shown(f("FO_FIRST_NAME")));
        ui->edOLD_FO_LNAME->setText(shown(f("FO_LAST_NAME")));
        // ... is the starting point of the correct one.
        ui->edZipCode->setText(fnVarToStr(f("ZIP_CODE")));
        ui->edCity->setText(shown(f("CITY")));
        ui->edGovernment->setText(shown(f("GOVERNMENT")));
        ui->edRegion->setText(shown(f("REGION")));
        ui->edVillage->setEditText(shown(f("VILLAGE")));
        ui->edAddress->setEditText(shown(f("ADDRESS")));
        ui->edAddressNo->setText(shown(f("ADDRESS_NO")));
        ui->edHome1->setText(shown(f("HOME_1")));
        ui->edHome2->setText(shown(f("HOME_2")));
        // The new representative number is derived by representativePid rather than copied
        // verbatim like the old one.
        ui->edFO_PID->setText(representativePid(fnVarToStr(f("FO_PASS_ID"))));
        ui->edFO_PASS_NO->setText(shown(f("FO_PASS_NO")));
        ui->edFO_FName->setText(shown(f("FO_FIRST_NAME")));
        ui->edFO_LNAME->setText(shown(f("FO_LAST_NAME")));
        // Closed once every field is read. After this, applyVillageRule works from the edit texts
        // and fillLists runs its own queries.
        cdsCheckDecl->Close();
        applyVillageRule();
        fillLists();
    } catch (const std::exception &e) {
        DialogService::showError(this, e);
    }
}

void TfrAddEditCorrectAddress::applyVillageRule()
{
    // The village combo is usable only outside view mode and when villageListEnabled accepts the
    // current city text.
    ui->edVillage->setEnabled(fFormMode != fmView && villageListEnabled(ui->edCity->text()));
}

void TfrAddEditCorrectAddress::fillLists()
{
    // The lists offer choices; the typed starting values stay in the edits.
    const QString village = ui->edVillage->currentText();
    const QString street = ui->edAddress->currentText();
    const QString zip = ui->edZipCode->text().trimmed();
    // Villages are filtered by the trimmed zip code and by a GOVERNMENT parameter taken from the
    // edRegion text. Streets are filtered by the zip code alone.
    prFillComboFromSQL(ui->edVillage, kVillagesSql,
                       {makeParam(QStringLiteral("ZIP_CODE"), zip), makeParam(QStringLiteral("GOVERNMENT"), ui->edRegion->text())},
                       QStringLiteral("ZIP_CODE"), QStringLiteral("NAME"), false);
    prFillComboFromSQL(ui->edAddress, kStreetsSql, {makeParam(QStringLiteral("ZIP_CODE"), zip)}, QStringLiteral("ZIP_CODE"),
                       QStringLiteral("NAME"), false);
    // Index -1 leaves no list item selected, so currentText is just the restored typed text.
    ui->edVillage->setCurrentIndex(-1);
    ui->edVillage->setEditText(village);
    ui->edAddress->setCurrentIndex(-1);
    ui->edAddress->setEditText(street);
}

void TfrAddEditCorrectAddress::resetRepresentativePid()
{
    // kEmptyPid is the same value prClearInput uses, so this makes the edit look untyped again.
    ui->edFO_PID->setText(kEmptyPid);
}

void TfrAddEditCorrectAddress::edFO_PIDExit()
{
    // View mode never queries the registry, even if focus leaves the edit.
    if (fFormMode == fmView)
        return;
    const QString pid = TDoubleMaskEdit::editText(ui->edFO_PID);
    // An untyped number triggers no lookup and leaves the names as they are.
    if (isEmptyPid(pid))
        return;
    RegistryPerson person;
    try {
        WaitIndicator wait;
        // person is assigned only if the lookup succeeds. On an exception, the error is shown, the
        // number is reset, and the name edits keep their previous text.
        person = registryPersonOf(services::lookupPerson(pid.trimmed()));
    } catch (const std::exception &e) {
        // The error box names what went wrong (no such person, a fault of the service, no
        // connection).
        DialogService::showError(this, e);
        resetRepresentativePid();
        return;
    }
    // A deceased person's names are not copied. The number is reset and the old names stay in the
    // edits.
    if (person.dead) {
        DialogService::showMessage(this, msg::PersonDead);
        resetRepresentativePid();
        return;
    }
    // The registry names and card number replace the copies taken from the declaration in
    // dmeFIDExit.
    ui->edFO_FName->setText(person.firstName);
    ui->edFO_LNAME->setText(person.lastName);
    ui->edFO_PASS_NO->setText(person.cardNo);
}

AddressCorrection TfrAddEditCorrectAddress::request() const
{
    AddressCorrection c;
    c.fid = ui->dmeFID->shownValue();
    c.oldData = m_old;
    // The fields follow m_old's order. Texts are trimmed and legacy-encoded by stored, but the
    // private number is taken as raw edit text.
    c.newData = {stored(ui->edVillage->currentText()), stored(ui->edAddress->currentText()), stored(ui->edAddressNo->text()),
                 stored(ui->edHome1->text()), stored(ui->edHome2->text()), stored(ui->edFO_FName->text()),
                 stored(ui->edFO_LNAME->text()), TDoubleMaskEdit::editText(ui->edFO_PID), stored(ui->edFO_PASS_NO->text())};
    // The comment and document number are passed as typed, without encoding conversion.
    c.comment = ui->edComment->text();
    c.docNo = ui->edDocNo->text();
    return c;
}

void TfrAddEditCorrectAddress::PrepareData()
{
    // Closing first means no previous row lingers. Add mode has nothing to load and keeps the
    // cleared form.
    cdsPrepare->Close();
    if (fFormMode == fmAdd)
        return;
    cdsPrepare->setCommandText(kCorrectAddressPrepareSql);
    cdsPrepare->ParamByName(QStringLiteral("REC_ID")).setAsInteger(iRecId);
    cdsPrepare->Open();
    // A missing row leaves the form as prClearInput left it.
    if (cdsPrepare->isEmpty())
        return;
    auto f = [this](const char *n) { return cdsPrepare->FieldByName(QString::fromLatin1(n)); };
    // The OLD_* columns fill the old edits and the NEW_* columns fill the new edits. Unlike
    // dmeFIDExit, this sets neither m_old nor the lists, which is enough because prSaveData writes
    // only in add mode.
    ui->dmeFID->setValue(fnVarToStr(f("FID")));
    ui->edDocNo->setText(fnVarToStr(f("DOC_NO")));
    ui->edComment->setText(fnVarToStr(f("COMMENT")));
    ui->edOldVillage->setText(shown(f("OLD_VILLAGE")));
    ui->edOldAddress->setText(shown(f("OLD_ADDRESS")));
    ui->edOldAddressNo->setText(shown(f("OLD_ADDRESS_NO")));
    ui->edOldHome1->setText(shown(f("OLD_HOME_1")));
    ui->edOldHome2->setText(shown(f("OLD_HOME_2")));
    ui->edFO_OLD_PID->setText(fnVarToStr(f("OLD_FO_PASS_ID")));
    ui->edFO_OLD_PASS_NO->setText(shown(f("OLD_FO_PASS_NO")));
    ui->edOLD_FO_FName->setText(shown(f("OLD_FO_FIRST_NAME")));
    ui->edOLD_FO_LNAME->setText(shown(f("OLD_FO_LAST_NAME")));
    ui->edVillage->setEditText(shown(f("NEW_VILLAGE")));
    ui->edAddress->setEditText(shown(f("NEW_ADDRESS")));
    ui->edAddressNo->setText(shown(f("NEW_ADDRESS_NO")));
    ui->edHome1->setText(shown(f("NEW_HOME_1")));
    ui->edHome2->setText(shown(f("NEW_HOME_2")));
    ui->edFO_PID->setText(fnVarToStr(f("NEW_FO_PASS_ID")));
    ui->edFO_PASS_NO->setText(shown(f("NEW_FO_PASS_NO")));
    ui->edFO_FName->setText(shown(f("NEW_FO_FIRST_NAME")));
    ui->edFO_LNAME->setText(shown(f("NEW_FO_LAST_NAME")));
    // The FID is read before Close, because fields are not available once the data set is closed.
    const QString fid = fnVarToStr(f("FID"));
    cdsPrepare->Close();

    // The family's postal code, city, municipality and unit come from the declaration.
    if (openDeclaration(*cdsCheckDecl, fid)) {
        auto d = [this](const char *n) { return cdsCheckDecl->FieldByName(QString::fromLatin1(n)); };
        for (QLineEdit *e : {ui->edOldZipCode, ui->edZipCode})
            e->setText(fnVarToStr(d("ZIP_CODE")));
        for (QLineEdit *e : {ui->edOldCity, ui->edCity})
            e->setText(shown(d("CITY")));
        for (QLineEdit *e : {ui->edOldGovernment, ui->edGovernment})
            e->setText(shown(d("GOVERNMENT")));
        for (QLineEdit *e : {ui->edOldRegion, ui->edRegion})
            e->setText(shown(d("REGION")));
        cdsCheckDecl->Close();
    }
    // Runs after the city is known, so the village rule uses the declaration's city.
    applyVillageRule();
    // Disabling the whole client area makes every control read-only in view mode.
    if (fFormMode == fmView)
        clientArea()->setEnabled(false);
}

bool TfrAddEditCorrectAddress::prSaveData()
{
    // Edit and view modes never write, and they return false without any message.
    if (fFormMode != fmAdd)
        return false; // requests are only added
    const AddressCorrection c = request();
    // When validation fails, an FID fault puts focus on the first FID entry. Any other fault puts
    // it on the representative's private number.
    const AddressFault fault = validateAddressCorrection(c);
    if (fault != AddressFault::None) {
        DialogService::showMessage(this, addressFaultMessage(fault));
        if (fault == AddressFault::NoFid)
            ui->dmeFID->firstEdit()->setFocus();
        else
            ui->edFO_PID->setFocus();
        return false;
    }
    // cdsExec is loaded with the request and the session's user id. The save reports whatever
    // fnExecWrite returns for the execution.
    prepareAddressInsert(*cdsExec, c, session().USER_ID);
    return fnExecWrite([this] { cdsExec->Execute(); });
}

void TfrAddEditCorrectAddress::prClearInput()
{
    // The FID control clears itself, so its inner edits are skipped in the loop below.
    ui->dmeFID->clear();
    m_old = {};
    // Clears every line edit in the client area except the combos' own line edits, whose parent is
    // the combo, and the FID control's edits.
    for (QLineEdit *e : clientArea()->findChildren<QLineEdit *>()) {
        if (e->parent() && qobject_cast<QComboBox *>(e->parent()))
            continue;
        if (ui->dmeFID->isAncestorOf(e))
            continue;
        e->clear();
    }
    // Placeholders are restored after the loop because the loop has just emptied these edits.
    ui->edOldZipCode->setText(QStringLiteral("0000"));
    ui->edZipCode->setText(QStringLiteral("0000"));
    ui->edFO_OLD_PID->setText(kEmptyPid);
    ui->edFO_PID->setText(kEmptyPid);
    // Clearing removes a combo's items, and the explicit empty edit text also wipes any typed
    // village or street.
    ui->edVillage->clear();
    ui->edVillage->setEditText(QString());
    ui->edAddress->clear();
    ui->edAddress->setEditText(QString());
    ui->dmeFID->firstEdit()->setFocus();
}

} // namespace zvk
