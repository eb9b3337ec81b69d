/*
 * The editor of one disable entry. Choosing a form type from radio buttons built from dspGetForms
 * enables the panel. It also shows either the reason boxes filled from dspGetMizezi or the
 * comment, depending on the form's position in the list. dmeFIDCheck accepts an FID only if the
 * family exists and no assignment is found. Because a date edit cannot be blank, kNoDate, its
 * minimum, is shown as a blank and means no date. PrepareData fills the controls from a stored
 * row, currentEntry gathers them, and prSaveData validates and writes through the base cdsExec.
 */
#include "utDisablesAddEditDataForm.h"
#include "ui_utDisablesAddEditDataForm.h"

#include "ClientDataSet.h"
#include "DialogService.h"
#include "DoubleMaskEdit.h"
#include "GeoText.h"
#include "Helpers.h"
#include "KeyboardLayout.h"
#include "RegisterFilter.h"
#include "Session.h"
#include "SuspensionChecks.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QRadioButton>

namespace zvk {

using namespace allowances;

namespace {
// The date edit cannot be empty: the day before the first allowed date stands for "no date".
const QDate kNoDate = kRegisterFirstDate.addDays(-1);
} // namespace

// The button group and the three data sets are parented to the form, so Qt deletes them along with
// it.
TfrDisablesAddEditDataForm::TfrDisablesAddEditDataForm(QWidget *parent)
    : TfrAddEditDataForm(parent), ui(new Ui::TfrDisablesAddEditDataForm), m_forms(new QButtonGroup(this)),
      cdsForms(new ClientDataSet(QStringLiteral("dspGetForms"), this)),
      cdsMizezi(new ClientDataSet(QStringLiteral("dspGetMizezi"), this)),
      cdsCheckFid(new ClientDataSet(QStringLiteral("dspCheckFid"), this))
{
    ui->setupUi(clientArea());
    cdsForms->setObjectName(QStringLiteral("cdsForms"));
    cdsMizezi->setObjectName(QStringLiteral("cdsMizezi"));
    cdsCheckFid->setObjectName(QStringLiteral("cdsCheckFid"));
    resize(900, 560);

    ui->dmeFID->setLabelText(QStringLiteral("ÏãÀáÉÓ ÓÀÉÃÄÍÔÉ×ÉÊÀÝÉÏ ÍÏÌÄÒÉ :"));
    ui->dmeFID->setMaskText(QStringLiteral("999999999999;0;0"));
    ui->dmeFID->setOnCheck([this](const QString &v, bool &mustReturn) { return dmeFIDCheck(v, mustReturn); });

    // Form types, one radio button per row of dspGetForms (ID = REC_ID).
    cdsForms->Open();
    // Button ids are REC_IDs, not positions: selectedFormId reports the id, while
    // selectedFormIndex and the visible controls follow the position.
    for (cdsForms->First(); !cdsForms->Eof(); cdsForms->Next()) {
        auto *rb = new QRadioButton(fnGeoToUnicode(fnVarToStr(cdsForms->FieldByName(QStringLiteral("DESCRIPTION")))),
                                    ui->rgFormTypes);
        ui->lyFormTypes->addWidget(rb);
        m_forms->addButton(rb, fnVarToInt(cdsForms->FieldByName(QStringLiteral("REC_ID"))));
    }
    cdsForms->Close();
    ui->lyFormTypes->addStretch(1);
    connect(m_forms, &QButtonGroup::idClicked, this, [this] { rgFormTypesClick(); });

    // Nine reason boxes, filled from dspGetMizezi (caption DESCRIPTION, tag REC_ID).
    for (int i = 0; i < kReasonBoxes; ++i) {
        auto *cb = new QCheckBox(ui->gbMizezi);
        cb->setObjectName(QStringLiteral("cbMizezi%1").arg(i));
        cb->setProperty("tag", 0);
        cb->hide();
        ui->lyMizezi->addWidget(cb);
        m_reasons << cb;
    }
    cdsMizezi->Open();
    int n = 0;
    for (cdsMizezi->First(); !cdsMizezi->Eof() && n < kReasonBoxes; cdsMizezi->Next(), ++n) {
        QCheckBox *cb = m_reasons[n];
        cb->setText(fnGeoToUnicode(fnVarToStr(cdsMizezi->FieldByName(QStringLiteral("DESCRIPTION")))));
        cb->setProperty("tag", fnVarToInt(cdsMizezi->FieldByName(QStringLiteral("REC_ID"))));
        cb->setChecked(false);
        cb->setEnabled(true);
        cb->show();
    }
    cdsMizezi->Close();

    ui->edComment->clear();
    // The filter switches the keyboard layout while the comment has focus.
    ui->edComment->installEventFilter(this);
    // Typed legacy letters are shown as Unicode Georgian; the stored text is legacy-encoded.
    connect(ui->edComment, &QLineEdit::textEdited, this, [this](const QString &text) {
        const QString shown = fnGeoToUnicode(text);
        // The text is replaced only when the conversion changes it, and the cursor is restored so
        // typing continues in place. setText does not emit textEdited, so this does not loop.
        if (shown != text) {
            const int pos = ui->edComment->cursorPosition();
            ui->edComment->setText(shown);
            ui->edComment->setCursorPosition(pos);
        }
    });
    // Until a form type is chosen, the panel stays disabled and both the reasons and the comment
    // stay hidden.
    ui->pnForm->setEnabled(false);
    ui->gbMizezi->hide();
    ui->edComment->hide();
    ui->lbCommet->hide();

    // Starting the range at kNoDate lets clearDate set that value. The special text shows a blank
    // whenever the date equals the minimum, future dates are refused, and the editor starts on
    // today.
    ui->dtpDate->setDateRange(kNoDate, QDate::currentDate());
    ui->dtpDate->setSpecialValueText(QStringLiteral(" "));
    ui->dtpDate->setDate(QDate::currentDate());
    ui->rgFormTypes->setFocus();
}

TfrDisablesAddEditDataForm::~TfrDisablesAddEditDataForm() = default;

QGroupBox *TfrDisablesAddEditDataForm::rgFormTypes() const { return ui->rgFormTypes; }
QWidget *TfrDisablesAddEditDataForm::pnForm() const { return ui->pnForm; }
TDoubleMaskEdit *TfrDisablesAddEditDataForm::dmeFID() const { return ui->dmeFID; }
QGroupBox *TfrDisablesAddEditDataForm::gbMizezi() const { return ui->gbMizezi; }
QDateEdit *TfrDisablesAddEditDataForm::dtpDate() const { return ui->dtpDate; }
QLineEdit *TfrDisablesAddEditDataForm::edComment() const { return ui->edComment; }
QLabel *TfrDisablesAddEditDataForm::lbCommet() const { return ui->lbCommet; }
int TfrDisablesAddEditDataForm::formTypeCount() const { return int(m_forms->buttons().size()); }

// Position in buttons() order, or -1 when no form type is checked.
int TfrDisablesAddEditDataForm::selectedFormIndex() const
{
    QAbstractButton *b = m_forms->checkedButton();
    return b ? int(m_forms->buttons().indexOf(b)) : -1;
}

int TfrDisablesAddEditDataForm::selectedFormId() const
{
    return m_forms->checkedButton() ? m_forms->checkedId() : -1;
}

// An out-of-range index is ignored and leaves the current choice as it was.
void TfrDisablesAddEditDataForm::chooseFormIndex(int index)
{
    const auto buttons = m_forms->buttons();
    if (index < 0 || index >= buttons.size())
        return;
    buttons[index]->setChecked(true);
    rgFormTypesClick();
}

bool TfrDisablesAddEditDataForm::isDateEmpty() const
{
    return ui->dtpDate->date() == kNoDate;
}

void TfrDisablesAddEditDataForm::clearDate()
{
    ui->dtpDate->setDate(kNoDate);
}

void TfrDisablesAddEditDataForm::rgFormTypesClick()
{
    // While focus is on Cancel, nothing is reshaped.
    if (QApplication::focusWidget() == btCancel())
        return;
    const int index = selectedFormIndex();
    ui->pnForm->setEnabled(index >= 0);
    ui->gbMizezi->setVisible(index == kReasonsFormIndex);
    ui->edComment->setVisible(index == kCommentFormIndex);
    ui->lbCommet->setVisible(index == kCommentFormIndex);
}

// Returns true only when the family query finds a row and the assignment query finds none. Either
// failure shows its message and clears the FID; a server error closes the data set and returns
// false.
bool TfrDisablesAddEditDataForm::dmeFIDCheck(const QString &stValue, bool &MustReturn)
{
    MustReturn = QApplication::focusWidget() != btCancel();
    bool ok = false;
    try {
        cdsCheckFid->Close();
        cdsCheckFid->setCommandText(kFamilyExistsSQL);
        cdsCheckFid->ParamByName(QStringLiteral("FID")).setAsString(stValue);
        cdsCheckFid->Open();
        ok = !cdsCheckFid->isEmpty();
        cdsCheckFid->Close();
        if (!ok) {
            DialogService::showMessage(this, msg::FamilyNotFound);
            ui->dmeFID->clear();
        }
        cdsCheckFid->setCommandText(kAssignmentSQL);
        cdsCheckFid->ParamByName(QStringLiteral("FID")).setAsString(stValue);
        cdsCheckFid->Open();
        const bool placed = !cdsCheckFid->isEmpty();
        cdsCheckFid->Close();
        if (placed) {
            DialogService::showMessage(this, msg::AssignmentPlaced);
            ui->dmeFID->clear();
            ok = false;
        }
    } catch (const std::exception &e) {
        cdsCheckFid->Close();
        DialogService::showError(this, e);
        return false;
    }
    return ok;
}

void TfrDisablesAddEditDataForm::PrepareData()
{
    TfrAddEditDataForm::PrepareData();
    cdsPrepare->Close();
    cdsPrepare->setCommandText(kDisablesPrepareSQL);
    cdsPrepare->ParamByName(QStringLiteral("REC_ID")).setAsInteger(iRecId);
    cdsPrepare->Open();
    if (!cdsPrepare->isEmpty()) {
        ui->dmeFID->setValue(fnVarToStr(cdsPrepare->FieldByName(QStringLiteral("FID"))));
        ui->edComment->setText(fnGeoToUnicode(cdsPrepare->FieldByName(QStringLiteral("COMMENT")).asString()));
        const QDate d = cdsPrepare->FieldByName(QStringLiteral("OP_DATE")).asDate();
        if (d.isValid())
            ui->dtpDate->setDate(d);
        else
            clearDate();
        // Box n is checked when MIZEZI_(5+n) is 1; for example, box 0 reads MIZEZI_5 and box 2
        // reads MIZEZI_7.
        for (int n = 0; n < kStoredReasons; ++n)
            m_reasons[n]->setChecked(
                fnVarToInt(cdsPrepare->FieldByName(QStringLiteral("MIZEZI_%1").arg(5 + n))) == 1);
        // FORM holds a button id; an unknown id gives no button and leaves the form type unchosen.
        if (QAbstractButton *b = m_forms->button(fnVarToInt(cdsPrepare->FieldByName(QStringLiteral("FORM"))))) {
            b->setChecked(true);
            rgFormTypesClick();
        }
    }
    cdsPrepare->Close();
}

// Reasons are read from the first kStoredReasons boxes whatever their visibility. opDate stays
// unset while the date is at kNoDate.
DisableEntry TfrDisablesAddEditDataForm::currentEntry() const
{
    DisableEntry e;
    e.form = selectedFormId();
    e.fid = ui->dmeFID->shownValue();
    for (int n = 0; n < kStoredReasons; ++n)
        e.reasons[size_t(n)] = m_reasons[n]->isChecked();
    // The comment belongs to the form type that shows it.
    if (selectedFormIndex() == kCommentFormIndex)
        e.comment = fnUnicodeToGeo(ui->edComment->text().trimmed());
    if (!isDateEmpty())
        e.opDate = ui->dtpDate->date();
    return e;
}

void TfrDisablesAddEditDataForm::focusFault(DisableFault f)
{
    switch (f) {
    case DisableFault::NoForm:
        // Falls back to the first form button, and to the group box when there are no buttons.
        if (QAbstractButton *b = m_forms->checkedButton() ? m_forms->checkedButton() : m_forms->buttons().value(0))
            b->setFocus();
        else
            ui->rgFormTypes->setFocus();
        break;
    case DisableFault::NoFid: ui->dmeFID->setFocus(); break;
    case DisableFault::NoReason: ui->gbMizezi->setFocus(); if (!m_reasons.isEmpty()) m_reasons.first()->setFocus(); break;
    case DisableFault::NoDate: ui->dtpDate->setFocus(); break;
    case DisableFault::None: break;
    }
}

// A fault shows its message and moves focus without any write; otherwise the entry is written
// through the base cdsExec.
bool TfrDisablesAddEditDataForm::prSaveData()
{
    const DisableEntry e = currentEntry();
    const DisableFault fault = fnValidateDisable(e);
    if (fault != DisableFault::None) {
        DialogService::showMessage(this, faultMessage(fault));
        focusFault(fault);
        return false;
    }
    prepareDisableWrite(*cdsExec, e, fFormMode == fmEdit, iRecId, session().USER_ID);
    return fnExecSave([this] { return cdsExec->Execute(); });
}

void TfrDisablesAddEditDataForm::prClearInput()
{
    ui->dmeFID->clear();
    ui->edComment->clear();
    // Resets the date to kNoDate rather than today; the form type and panel state stay as they
    // are.
    clearDate();
    for (QCheckBox *cb : m_reasons)
        cb->setChecked(false);
    ui->dmeFID->setFocus();
}

void TfrDisablesAddEditDataForm::showEvent(QShowEvent *event)
{
    TfrAddEditDataForm::showEvent(event);
    // Focus moves to the FID only once a form type has enabled the panel.
    if (ui->pnForm->isEnabled())
        ui->dmeFID->setFocus();
}

bool TfrDisablesAddEditDataForm::eventFilter(QObject *watched, QEvent *event)
{
    // The legacy Georgian layout is active while the comment has focus, and the Latin layout after
    // it leaves; the event still goes to the base filter.
    if (watched == ui->edComment) {
        if (event->type() == QEvent::FocusIn)
            keyboard::prSetLegacyGeoLayout();
        else if (event->type() == QEvent::FocusOut)
            keyboard::prSetLatinLayout();
    }
    return TfrAddEditDataForm::eventFilter(watched, event);
}

} // namespace zvk
