/*
 * Edits one entry of the applications removal queue. The constructor adds one radio button per
 * reason from app2Reasons, with the button id equal to the reason's index. The FID control calls
 * dmeFIDCheck on a confirmed FID, which asks checkQueueFid against applicationsQueue. PrepareData
 * loads the entry by REC_ID. prSaveData checks the entry with fnValidateApp2 and then writes it
 * through cdsInsertData. The comment field and its label are shown only while the reason is
 * kOtherReason.
 */
#include "utAddEditApps2ForDelete.h"
#include "ui_utAddEditApps2ForDelete.h"

#include "ClientDataSet.h"
#include "DialogService.h"
#include "DoubleMaskEdit.h"
#include "GeoText.h"
#include "Helpers.h"
#include "QueueEditorSupport.h"
#include "Session.h"

#include <QApplication>
#include <QButtonGroup>
#include <QRadioButton>
#include <QTimer>

namespace zvk {

using namespace removal;

TfrAddEditApps2ForDelete::TfrAddEditApps2ForDelete(QWidget *parent)
    : TfrAddEditDataForm(parent), ui(new Ui::TfrAddEditApps2ForDelete), m_reasons(new QButtonGroup(this)),
      cdsCheckFid(new ClientDataSet(QStringLiteral("dspCheckFid"), this)),
      cdsInsertData(new ClientDataSet(QStringLiteral("dspIsertData"), this))
{
    ui->setupUi(clientArea());
    showLegacyAsUnicode(clientArea());
    cdsCheckFid->setObjectName(QStringLiteral("cdsCheckFid"));
    cdsInsertData->setObjectName(QStringLiteral("cdsInsertData"));
    resize(640, 480);

    ui->dmeFID->setLabelText(kFidLabel);
    ui->dmeFID->setMaskText(kFidMask);
    ui->dmeFID->setOnCheck([this](const QString &v, bool &mustReturn) { return dmeFIDCheck(v, mustReturn); });

    const QStringList reasons = app2Reasons();
    // Button id i is the stored REASON value, so checkedId can be saved as is; for example, the
    // seventh item has index 6, which is kOtherReason.
    for (int i = 0; i < reasons.size(); ++i) {
        // The reason texts are stored legacy-encoded, so they are converted before they become
        // button captions.
        auto *rb = new QRadioButton(fnGeoToUnicode(reasons.at(i)).trimmed(), ui->rgMizezi);
        rb->setObjectName(QStringLiteral("rbMizezi%1").arg(i));
        ui->lyMizezi->addWidget(rb);
        m_reasons->addButton(rb, i);
    }
    // idClicked is emitted only for user clicks, not for setChecked, so setReason does not reach
    // rgMizeziClick; chooseReason calls it explicitly.
    connect(m_reasons, &QButtonGroup::idClicked, this, [this] { rgMizeziClick(); });

    // FormCreate: no reason, no comment.
    setupGeorgianComment(ui->edComment);
    setReason(-1);
    ui->edComment->clear();
    ui->edComment->hide();
    ui->lbCommet->hide();
}

TfrAddEditApps2ForDelete::~TfrAddEditApps2ForDelete() = default;

QWidget *TfrAddEditApps2ForDelete::pnForm() const { return ui->pnForm; }
TDoubleMaskEdit *TfrAddEditApps2ForDelete::dmeFID() const { return ui->dmeFID; }
QGroupBox *TfrAddEditApps2ForDelete::rgMizezi() const { return ui->rgMizezi; }
QRadioButton *TfrAddEditApps2ForDelete::reasonButton(int index) const
{
    return qobject_cast<QRadioButton *>(m_reasons->button(index));
}
QLineEdit *TfrAddEditApps2ForDelete::edComment() const { return ui->edComment; }
QLabel *TfrAddEditApps2ForDelete::lbCommet() const { return ui->lbCommet; }

int TfrAddEditApps2ForDelete::reasonIndex() const
{
    return m_reasons->checkedButton() ? m_reasons->checkedId() : -1;
}

void TfrAddEditApps2ForDelete::setReason(int index)
{
    // Any index without a button, such as -1 or an out-of-range stored REASON, clears the whole
    // choice instead.
    if (QAbstractButton *b = m_reasons->button(index)) {
        b->setChecked(true);
        return;
    }
    // A radio group cannot uncheck its last button by itself.
    m_reasons->setExclusive(false);
    for (QAbstractButton *b : m_reasons->buttons())
        b->setChecked(false);
    m_reasons->setExclusive(true);
}

void TfrAddEditApps2ForDelete::chooseReason(int index)
{
    setReason(index);
    rgMizeziClick();
}

void TfrAddEditApps2ForDelete::rgMizeziClick()
{
    const bool other = reasonIndex() == kOtherReason;
    ui->edComment->setVisible(other);
    ui->lbCommet->setVisible(other);
    if (other) {
        ui->edComment->setFocus();
        return;
    }
    // When no comment is needed, focus goes to the first visible of Next, OK and Cancel.
    for (QPushButton *b : {btNext(), btOk(), btCancel()}) {
        if (!b->isHidden()) {
            b->setFocus();
            break;
        }
    }
}

void TfrAddEditApps2ForDelete::showEvent(QShowEvent *event)
{
    TfrAddEditDataForm::showEvent(event);
    // The focus call is queued on the event loop, so it runs after the show has been handled and
    // the first FID edit ends up focused.
    QTimer::singleShot(0, ui->dmeFID, [this] { ui->dmeFID->firstEdit()->setFocus(); });
}

bool TfrAddEditApps2ForDelete::dmeFIDCheck(const QString &stValue, bool &MustReturn)
{
    // MustReturn is false only when focus has moved to Cancel, so the user can leave the form
    // without a valid FID.
    MustReturn = QApplication::focusWidget() != btCancel();
    return checkQueueFid(this, *cdsCheckFid, applicationsQueue(), ui->dmeFID, stValue,
                         fFormMode == fmEdit ? iRecId : -1);
}

void TfrAddEditApps2ForDelete::PrepareData()
{
    TfrAddEditDataForm::PrepareData();
    cdsPrepare->Close();
    cdsPrepare->setCommandText(applicationsQueue().prepareSQL);
    cdsPrepare->ParamByName(QStringLiteral("REC_ID")).setAsInteger(iRecId);
    cdsPrepare->Open();
    if (!cdsPrepare->isEmpty()) {
        ui->dmeFID->setValue(fnVarToStr(cdsPrepare->FieldByName(QStringLiteral("FID"))));
        const Field reason = cdsPrepare->FieldByName(QStringLiteral("REASON"));
        // A null REASON maps to -1 and clears the choice.
        setReason(reason.isNull() ? -1 : int(reason.asInteger()));
        ui->edComment->setText(fnGeoToUnicode(cdsPrepare->FieldByName(QStringLiteral("COMMENT")).asString()));
        // Visibility is set here directly, without rgMizeziClick, so loading an entry does not
        // move the focus.
        const bool other = reasonIndex() == kOtherReason;
        ui->edComment->setVisible(other);
        ui->lbCommet->setVisible(other);
    }
    cdsPrepare->Close();
    ui->pnForm->setEnabled(fFormMode != fmView);
}

bool TfrAddEditApps2ForDelete::prSaveData()
{
    App2Entry e;
    e.reason = reasonIndex();
    e.fid = ui->dmeFID->value();
    // The comment belongs to the reason "other" alone.
    if (e.reason == kOtherReason)
        e.comment = fnUnicodeToGeo(ui->edComment->text().trimmed());
    const QueueFault fault = fnValidateApp2(e);
    if (fault != QueueFault::None) {
        DialogService::showMessage(this, faultMessage(fault));
        switch (fault) {
        case QueueFault::NoReason:
            (m_reasons->buttons().isEmpty() ? static_cast<QWidget *>(ui->rgMizezi) : m_reasons->buttons().first())->setFocus();
            break;
        case QueueFault::NoFid: ui->dmeFID->firstEdit()->setFocus(); break;
        case QueueFault::ShortComment: ui->edComment->setFocus(); break;
        case QueueFault::None: break;
        }
        return false;
    }
    // recId -1 makes prepareApp2Write build an INSERT; the edited entry's REC_ID makes it an
    // UPDATE.
    prepareApp2Write(*cdsInsertData, e, fFormMode == fmEdit ? iRecId : -1, session().USER_ID);
    return fnExecSave([this] { return cdsInsertData->Execute(); });
}

void TfrAddEditApps2ForDelete::prClearInput()
{
    ui->dmeFID->clear();
    // Clears the reason and hides the comment field; the comment text itself is kept.
    setReason(-1);
    ui->edComment->hide();
    ui->lbCommet->hide();
    ui->dmeFID->firstEdit()->setFocus();
}

} // namespace zvk
