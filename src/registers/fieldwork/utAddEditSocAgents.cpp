/*
 * Implements the local agent editor. The constructor wires the code edit's check, paints both name
 * edits with the window background and fills the district combo with display text, keeping the
 * stored text under kComboRawTextRole. In add mode dmeSACODECheck looks the typed code up through
 * cdsExec: it rejects a code that already has a local row or has no running contract, and
 * otherwise takes the contract's REC_ID and name. PrepareData loads an existing row through
 * cdsPrepare and locks the code. prSaveData validates the entry and writes it through cdsExec,
 * with setNames keeping the stored names and the mismatch colour in step throughout.
 */
#include "utAddEditSocAgents.h"
#include "ui_utAddEditSocAgents.h"

#include "ClientDataSet.h"
#include "DialogService.h"
#include "DoubleMaskEdit.h"
#include "GeoText.h"
#include "Helpers.h"

#include <QPalette>

namespace zvk {

using namespace fieldwork;

TfrAddEditSocAgents::TfrAddEditSocAgents(QWidget *parent)
    : TfrAddEditDataForm(parent), ui(new Ui::TfrAddEditSocAgents)
{
    ui->setupUi(clientArea());
    setObjectName(QStringLiteral("TfrAddEditSocAgents"));
    resize(600, 300);
    showLegacyAsUnicode(clientArea());

    ui->dmeSACODE->setLabelText(QStringLiteral("ÓÏÝÉÀËÖÒÉ ÀÂÄÍÔÉÓ ÊÏÃÉ:"));
    ui->dmeSACODE->setMaskText(QStringLiteral("9999;9;0"));
    // The edit's check callback passes the typed value and its flag to dmeSACODECheck and returns
    // that method's boolean result.
    ui->dmeSACODE->setOnCheck([this](const QString &v, bool &mustReturn) { return dmeSACODECheck(v, mustReturn); });
    for (QLineEdit *e : {ui->edSA_NAME_NEW, ui->edSA_NAME}) {
        QPalette p = e->palette();
        // setNames and btReplaceNameClick later read edSA_NAME's base colour as the colour for
        // matching names, so this background is the "names agree" colour.
        p.setColor(QPalette::Base, palette().color(QPalette::Window));
        e->setPalette(p);
    }
    // The districts are stored as listed (legacy-encoded) and shown in Unicode.
    for (const QString &d : districtNames()) {
        ui->cbDistrict->addItem(fnGeoToUnicode(d));
        // prSaveData reads this role back, and PrepareData finds RAION's index in districtNames(),
        // so the combo items must stay in districtNames() order.
        ui->cbDistrict->setItemData(ui->cbDistrict->count() - 1, d, kComboRawTextRole);
    }
    // With no district chosen, prSaveData sends an empty district until the user picks one.
    ui->cbDistrict->setCurrentIndex(-1);
    connect(ui->btReplaceName, &QPushButton::clicked, this, &TfrAddEditSocAgents::btReplaceNameClick);
}

TfrAddEditSocAgents::~TfrAddEditSocAgents() = default;

TDoubleMaskEdit *TfrAddEditSocAgents::dmeSACODE() const { return ui->dmeSACODE; }
QLineEdit *TfrAddEditSocAgents::edSA_NAME_NEW() const { return ui->edSA_NAME_NEW; }
QLineEdit *TfrAddEditSocAgents::edSA_NAME() const { return ui->edSA_NAME; }
QPushButton *TfrAddEditSocAgents::btReplaceName() const { return ui->btReplaceName; }
QComboBox *TfrAddEditSocAgents::cbDistrict() const { return ui->cbDistrict; }

QColor TfrAddEditSocAgents::nameNewColour() const
{
    return ui->edSA_NAME_NEW->palette().color(QPalette::Base);
}

void TfrAddEditSocAgents::setNameNewColour(const QColor &c)
{
    QPalette p = ui->edSA_NAME_NEW->palette();
    p.setColor(QPalette::Base, c);
    ui->edSA_NAME_NEW->setPalette(p);
}

void TfrAddEditSocAgents::setNames(const QString &localName, const QString &contractName)
{
    // prSaveData writes m_nameNew, not the edit's converted text.
    m_nameNew = localName;
    m_name = contractName;
    ui->edSA_NAME_NEW->setText(fnGeoToUnicode(localName));
    ui->edSA_NAME->setText(fnGeoToUnicode(contractName));
    // Any difference between the stored texts, even in one character, paints the local edit
    // mismatchColour (255,112,112). Equal names, including two empty ones, give it edSA_NAME's
    // background.
    setNameNewColour(localName != contractName ? mismatchColour()
                                               : ui->edSA_NAME->palette().color(QPalette::Base));
}

void TfrAddEditSocAgents::btReplaceNameClick()
{
    // The stored text is copied as well, so the saved name matches the contract exactly and not
    // just its display form.
    m_nameNew = m_name;
    ui->edSA_NAME_NEW->setText(ui->edSA_NAME->text());
    setNameNewColour(ui->edSA_NAME->palette().color(QPalette::Base));
}

bool TfrAddEditSocAgents::dmeSACODECheck(const QString &stValue, bool &MustReturn)
{
    // MustReturn is set to true on every path, including rejections and errors.
    MustReturn = true;
    const QString code = stValue.trimmed();
    try {
        // The checks go through the editor's write dataset.
        cdsExec->Close();
        cdsExec->setCommandText(kLocalAgentByCodeSQL);
        cdsExec->ParamByName(QStringLiteral("SACODE")).setAsString(code);
        cdsExec->Open();
        const bool exists = !cdsExec->isEmpty();
        cdsExec->Close();
        if (exists) {
            // A rejection leaves i_NEW_REC_ID and the names as they were.
            DialogService::showMessage(this, code + msg::CodeExistsSuffix);
            return false;
        }
        cdsExec->setCommandText(kRunningContractSQL);
        cdsExec->ParamByName(QStringLiteral("SACODE")).setAsString(code);
        cdsExec->Open();
        // An empty result means the code has no running contract.
        if (cdsExec->isEmpty()) {
            cdsExec->Close();
            DialogService::showMessage(this, code + msg::NoContractSuffix);
            return false;
        }
        // REC_ID and FULL_NAME are read before Close. The contract's REC_ID becomes the one this
        // row is written with.
        i_NEW_REC_ID = fnVarToInt(cdsExec->FieldByName(QStringLiteral("REC_ID")));
        const QString name = cdsExec->FieldByName(QStringLiteral("FULL_NAME")).asString();
        cdsExec->Close();
        // Both names come from the contract, so the local name is shown without the mismatch
        // colour.
        setNames(name, name);
        ui->cbDistrict->setFocus();
        return true;
    } catch (const std::exception &e) {
        // Any std::exception from the queries closes the dataset, is shown to the user and counts
        // as a rejected code.
        cdsExec->Close();
        DialogService::showError(this, e);
        return false;
    }
}

void TfrAddEditSocAgents::PrepareData()
{
    TfrAddEditDataForm::PrepareData();
    // The code edit starts enabled only in add mode, and a found row disables it again below.
    ui->dmeSACODE->setEnabled(fFormMode == fmAdd);
    cdsPrepare->Close();
    cdsPrepare->setCommandText(kSocAgentsPrepareSQL);
    cdsPrepare->ParamByName(QStringLiteral("REC_ID")).setAsInteger(iRecId);
    cdsPrepare->Open();
    // When no row exists for iRecId, the fields keep whatever they already hold.
    if (cdsPrepare->isEmpty()) {
        cdsPrepare->Close();
        return;
    }
    ui->dmeSACODE->setValue(fnVarToStr(cdsPrepare->FieldByName(QStringLiteral("SACODE"))));
    setNames(cdsPrepare->FieldByName(QStringLiteral("FULL_NAME")).asString(),
             cdsPrepare->FieldByName(QStringLiteral("FULL_NAME_ORVEK2005")).asString());
    const QString raion = fnVarToStr(cdsPrepare->FieldByName(QStringLiteral("RAION")));
    // indexOf returns -1 for a district missing from the list, which clears the combo selection.
    ui->cbDistrict->setCurrentIndex(int(districtNames().indexOf(raion)));
    ui->dmeSACODE->setEnabled(false);
    i_NEW_REC_ID = fnVarToInt(cdsPrepare->FieldByName(QStringLiteral("REC_ID")));
    cdsPrepare->Close();
}

bool TfrAddEditSocAgents::prSaveData()
{
    SocAgentEntry e;
    e.code = ui->dmeSACODE->shownValue();
    e.name = m_nameNew;
    // No selection gives an empty district. Otherwise the stored spelling is taken from
    // kComboRawTextRole.
    e.district = ui->cbDistrict->currentIndex() >= 0
        ? ui->cbDistrict->itemData(ui->cbDistrict->currentIndex(), kComboRawTextRole).toString() : QString();
    e.newRecId = i_NEW_REC_ID;
    const SocAgentFault fault = fnValidateSocAgent(e);
    if (fault != SocAgentFault::None) {
        DialogService::showMessage(this, faultMessage(fault));
        // A missing code moves focus to the code edit, and every other fault moves it to the
        // district combo.
        if (fault == SocAgentFault::NoCode)
            ui->dmeSACODE->setFocus();
        else
            ui->cbDistrict->setFocus();
        return false;
    }
    // The flag is true only in edit mode, and iRecId names the row being edited.
    prepareSocAgentWrite(*cdsExec, e, fFormMode == fmEdit, iRecId);
    // A refused write shows the server's message and keeps the input.
    return fnExecSave([this] { return cdsExec->Execute(); });
}

void TfrAddEditSocAgents::prClearInput()
{
    // "0000" is the code edit's empty value. Equal empty names also reset the local name's colour.
    ui->dmeSACODE->setValue(QStringLiteral("0000"));
    setNames(QString(), QString());
    i_NEW_REC_ID = 0;
    ui->dmeSACODE->setFocus();
}

void TfrAddEditSocAgents::showEvent(QShowEvent *event)
{
    TfrAddEditDataForm::showEvent(event);
    // The district combo gets focus on every show, after the base class has handled the event.
    ui->cbDistrict->setFocus();
}

} // namespace zvk
