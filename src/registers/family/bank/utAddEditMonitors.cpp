/*
 * Records a monitor's visit findings for a family. The family is chosen by the FID typed into the
 * double-entry edit, not by the record the list passes in. dmeFIDCheck loads the family's monitor
 * row through kMonitorRowSql, turns the stored monitor REC_ID into a code and name, and fills the
 * edits. Leaving the code edit looks the code up among the active monitors to show the name.
 * prSaveData repeats that lookup to get the REC_ID it writes, checks the values through
 * checkMonitorSave, and updates the row through kMonitorUpdateSql. cdsCheck is the one dataset all
 * these lookups share.
 */
#include "utAddEditMonitors.h"

#include "ClientDataSet.h"
#include "DialogService.h"
#include "DoubleMaskEdit.h"
#include "GeoText.h"
#include "Helpers.h"
#include "MonitorsLogic.h"
#include "Session.h"

#include <QApplication>
#include <QDateEdit>
#include <QEvent>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

namespace zvk::bank {

TfrAddEditMonitors::TfrAddEditMonitors(QWidget *parent)
    : TfrAddEditDataForm(parent), cdsCheck(new ClientDataSet(QStringLiteral("dspPrepareData"), this))
{
    QWidget *area = clientArea();
    dmeFID = new TDoubleMaskEdit(area);
    dmeFID->setObjectName(QStringLiteral("dmeFID"));
    dmeFID->setLabelText(QStringLiteral("ÏãÀáÉÓ ÓÀÉÃÄÍÔÉ×ÉÊÀÝÉÏ ÍÏÌÄÒÉ :"));
    // Twelve digit positions, matching the twelve zeros that prClearAll writes.
    dmeFID->setMaskText(QStringLiteral("999999999999;0;0"));
    // The double-entry edit calls dmeFIDCheck with the entered value and gets back both its result
    // and the MustReturn flag.
    dmeFID->setOnCheck([this](const QString &v, bool &mustReturn) { return dmeFIDCheck(v, mustReturn); });
    edMonitorCode = new QLineEdit(area);
    edMonitorCode->setObjectName(QStringLiteral("edMonitorCode"));
    // Four digit positions. The same mask is set again after dmeFIDCheck fills the edit.
    edMonitorCode->setInputMask(inputMaskFromEditMask(QStringLiteral("9999;1;0")));
    // The filter catches the code edit's focus-out, which runs the monitor lookup.
    edMonitorCode->installEventFilter(this);
    lbMonitorName = new QLabel(QStringLiteral("...."), area);
    lbMonitorName->setObjectName(QStringLiteral("lbMonitorName"));
    // Starts on today; dmeFIDCheck replaces it with the stored visit date when the row has one.
    edVisitDate = new QDateEdit(QDate::currentDate(), area);
    edVisitDate->setObjectName(QStringLiteral("edVisitDate"));
    edVisitDate->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    edVisitDate->setCalendarPopup(true);
    edMonitorResult = new QLineEdit(area);
    edMonitorResult->setObjectName(QStringLiteral("edMonitorResult"));
    edMonitorResultDetails = new QLineEdit(area);
    edMonitorResultDetails->setObjectName(QStringLiteral("edMonitorResultDetails"));
    edMonitorResultDetails->setMaxLength(250);
    edComment = new QLineEdit(area);
    edComment->setObjectName(QStringLiteral("edComment"));
    edComment->setMaxLength(250);

    auto *form = new QFormLayout(area);
    form->addRow(dmeFID);
    form->addRow(fnGeoToUnicode(QStringLiteral("ÌÏÍÉÔÏÒÉÓ ÊÏÃÉ:")), edMonitorCode);
    form->addRow(QString(), lbMonitorName);
    form->addRow(fnGeoToUnicode(QStringLiteral("ÌÏÍÉÔÏÒÉÓ ÅÉÆÉÔÉÓ ÈÀÒÉÙÉ:")), edVisitDate);
    form->addRow(fnGeoToUnicode(QStringLiteral("ÌÏÍÉÔÏÒÉÓ ÛÄÃÄÂÉ:")), edMonitorResult);
    form->addRow(fnGeoToUnicode(QStringLiteral("ÌÏÍÉÔÏÒÉÓ ÃÀÓÊÅÍÀ:")), edMonitorResultDetails);
    form->addRow(fnGeoToUnicode(QStringLiteral("ÊÏÌÄÍÔÀÒÉ:")), edComment);
    resize(620, 330);
}

void TfrAddEditMonitors::PrepareData()
{
    // The FID typed decides the row; nothing is loaded for the list's record.
    setWindowTitle(QStringLiteral("Monitors"));
}

bool TfrAddEditMonitors::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edMonitorCode && event->type() == QEvent::FocusOut)
        edMonitorCodeExit();
    // The event is always passed on, so the base handling still runs after the lookup.
    return TfrAddEditDataForm::eventFilter(watched, event);
}

qint64 TfrAddEditMonitors::activeMonitor(const QString &code)
{
    cdsCheck->Close();
    cdsCheck->setCommandText(kActiveMonitorSql);
    cdsCheck->ParamByName(QStringLiteral("SACODE")).setAsString(code.trimmed());
    cdsCheck->Open();
    // -1 marks an unknown or inactive code. The name label is changed only when a monitor is
    // found, which is why edMonitorCodeExit resets it first.
    const qint64 id = cdsCheck->isEmpty() ? -1 : cdsCheck->FieldByName(QStringLiteral("REC_ID")).asInteger();
    if (id >= 0)
        lbMonitorName->setText(cdsCheck->FieldByName(QStringLiteral("FULL_NAME")).asString());
    cdsCheck->Close();
    return id;
}

void TfrAddEditMonitors::edMonitorCodeExit()
{
    lbMonitorName->setText(QStringLiteral("..."));
    try {
        // Lookup errors are shown here rather than passed out of the focus-out handler.
        activeMonitor(TDoubleMaskEdit::editText(edMonitorCode));
    } catch (const std::exception &e) {
        DialogService::showError(this, e);
    }
}

bool TfrAddEditMonitors::dmeFIDCheck(const QString &stValue, bool &MustReturn)
{
    // MustReturn is true unless the focus is on the Cancel button when the check runs.
    MustReturn = QApplication::focusWidget() != btCancel();
    try {
        cdsCheck->Close();
        cdsCheck->setCommandText(kMonitorRowSql);
        cdsCheck->ParamByName(QStringLiteral("FID")).setAsString(stValue.trimmed());
        cdsCheck->Open();
        // With no monitor row for this FID the check fails, and the other edits keep their
        // previous contents.
        if (cdsCheck->isEmpty()) {
            cdsCheck->Close();
            return false;
        }
        const QVariant monitor = cdsCheck->FieldByName(QStringLiteral("MONITOR_CODE")).value();
        const QDate visit = cdsCheck->FieldByName(QStringLiteral("MONITOR_VISIT_DATE")).asDate();
        const QVariant result = cdsCheck->FieldByName(QStringLiteral("MONITOR_RESULT")).value();
        const QString detail = cdsCheck->FieldByName(QStringLiteral("MONITOR_RESULT_DETAIL")).asString();
        const QString comment = cdsCheck->FieldByName(QStringLiteral("COMMENT")).asString();
        // All fields are copied before the close, because cdsCheck is reused for the monitor
        // lookup below.
        cdsCheck->Close();

        // These defaults stay when the row has no monitor or its REC_ID is not found.
        edMonitorCode->setText(QStringLiteral("0000"));
        lbMonitorName->setText(QStringLiteral("...."));
        if (!isNullValue(monitor)) {
            cdsCheck->setCommandText(kMonitorByRecIdSql);
            cdsCheck->ParamByName(QStringLiteral("REC_ID")).setAsInteger(monitor.toLongLong());
            cdsCheck->Open();
            if (!cdsCheck->isEmpty()) {
                edMonitorCode->setText(cdsCheck->FieldByName(QStringLiteral("SACODE")).asString());
                lbMonitorName->setText(cdsCheck->FieldByName(QStringLiteral("FULL_NAME")).asString());
            }
            cdsCheck->Close();
        }
        edMonitorCode->setInputMask(inputMaskFromEditMask(QStringLiteral("9999;1;0")));
        // A row without a valid visit date shows today.
        edVisitDate->setDate(visit.isValid() ? visit : QDate::currentDate());
        // A NULL result empties the edit; any other value is shown as a whole number.
        edMonitorResult->setText(isNullValue(result) ? QString() : QString::number(result.toLongLong()));
        edMonitorResultDetails->setText(detail);
        edComment->setText(comment);
        return true;
    } catch (const std::exception &e) {
        cdsCheck->Close();
        DialogService::showError(this, e);
        return false;
    }
}

bool TfrAddEditMonitors::prSaveData()
{
    // The code is looked up again at save time, so a code typed after the last focus-out still
    // gives the REC_ID that is written, and the label is refreshed.
    const QString code = TDoubleMaskEdit::editText(edMonitorCode);
    const qint64 monitor = activeMonitor(code);
    const QString fid = dmeFID->shownValue();
    // Each failing case shows its message and focuses the edit it concerns. Only Ok goes on to the
    // write.
    switch (checkMonitorSave(monitor >= 0, edMonitorResult->text(), fid)) {
    case MonitorSaveCheck::NoMonitor:
        DialogService::showMessage(this, monitor_msg::NoMonitor);
        edMonitorCode->setFocus();
        return false;
    case MonitorSaveCheck::BadResult:
        DialogService::showMessage(this, monitor_msg::BadResult);
        edMonitorResult->setFocus();
        return false;
    case MonitorSaveCheck::NoFid:
        DialogService::showMessage(this, monitor_msg::NoFid);
        dmeFID->firstEdit()->setFocus();
        return false;
    case MonitorSaveCheck::Ok:
        break;
    }
    return fnExecWrite([&] {
        cdsExec->Close();
        cdsExec->setCommandText(kMonitorUpdateSql);
        cdsExec->ParamByName(QStringLiteral("COMMENT")).setAsString(edComment->text().trimmed());
        cdsExec->ParamByName(QStringLiteral("MONITOR_CODE")).setAsInteger(monitor);
        cdsExec->ParamByName(QStringLiteral("MONITOR_RESULT")).setAsInteger(monitorResultValue(edMonitorResult->text()));
        cdsExec->ParamByName(QStringLiteral("MONITOR_RESULT_DETAIL")).setAsString(edMonitorResultDetails->text().trimmed());
        cdsExec->ParamByName(QStringLiteral("MONITOR_VISIT_DATE")).setAsDate(edVisitDate->date());
        cdsExec->ParamByName(QStringLiteral("OWNER")).setAsInteger(session().USER_ID);
        cdsExec->ParamByName(QStringLiteral("FID")).setAsString(fid);
        // Execute returns the number of rows changed. Zero means no monitor row matched the FID,
        // so the update is turned into an error instead of passing as saved.
        if (cdsExec->Execute() == 0)
            throw DataError(QStringLiteral("The family has no monitor row: nothing was saved."));
    });
}

void TfrAddEditMonitors::prClearInput()
{
    // Clearing the input does the same as clearing everything: only the FID is reset, because it
    // decides the other fields.
    prClearAll();
}

void TfrAddEditMonitors::prClearAll()
{
    dmeFID->setValue(QStringLiteral("000000000000"));
    dmeFID->firstEdit()->setFocus();
}

} // namespace zvk::bank
