/*
 * Implements the shared record editor dialog. Both ShowForm overloads store their key and go
 * through showPrepared, which sets the mode, resets the save counter, adjusts caption and buttons,
 * loads through the virtual PrepareData and only then runs the dialog. OK and Next both go through
 * trySave, which wraps the virtual prSaveData and counts successes. fnExecWrite and fnExecSave
 * turn a server exception into a shown error and a false answer, so a derived editor needs no try
 * blocks of its own.
 */
#include "utAddEditDataForm.h"
#include "ui_utAddEditDataForm.h"

#include "ClientDataSet.h"
#include "DateEntry.h"
#include "DialogService.h"
#include "EnterAsTab.h"

#include <exception>

namespace zvk {

TfrAddEditDataForm::TfrAddEditDataForm(QWidget *parent)
    : QDialog(parent), cdsExec(new ClientDataSet(QStringLiteral("dspIsertData"), this)),
      cdsPrepare(new ClientDataSet(QStringLiteral("dspPrepareData"), this)), ui(new Ui::TfrAddEditDataForm)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Parented to the dialog; makes Enter move between the editor's controls.
    m_enterAsTab = new EnterAsTab(this);
    TDateEntry::install();
    cdsExec->setObjectName(QStringLiteral("cdsExec"));
    cdsPrepare->setObjectName(QStringLiteral("cdsPrepare"));
    // FormCreate: view mode, no record, save buttons hidden until ShowForm.
    fFormMode = fmView;
    iRecId = 0;
    sFID.clear();
    ui->btOk->hide();
    ui->btNext->hide();
    connect(ui->btOk, &QPushButton::clicked, this, &TfrAddEditDataForm::btOkClick);
    connect(ui->btNext, &QPushButton::clicked, this, &TfrAddEditDataForm::btNextClick);
    connect(ui->btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrAddEditDataForm::~TfrAddEditDataForm() = default;

QWidget *TfrAddEditDataForm::clientArea() const { return ui->pnClient; }
QPushButton *TfrAddEditDataForm::btOk() const { return ui->btOk; }
QPushButton *TfrAddEditDataForm::btNext() const { return ui->btNext; }
QPushButton *TfrAddEditDataForm::btCancel() const { return ui->btCancel; }

int TfrAddEditDataForm::ShowForm(TFormMode mode, int recId)
{
    // Only this overload's key is set; sFID keeps whatever a previous showing left in it.
    iRecId = recId;
    return showPrepared(mode);
}

int TfrAddEditDataForm::ShowForm(TFormMode mode, const QString &fid)
{
    sFID = fid;
    return showPrepared(mode);
}

void TfrAddEditDataForm::applyMode()
{
    switch (fFormMode) {
    case fmAdd:
        setWindowTitle(QStringLiteral("Add"));
        ui->btOk->show();
        ui->btNext->show();
        break;
    case fmEdit:
        setWindowTitle(QStringLiteral("Edit"));
        ui->btOk->show();
        ui->btNext->hide();
        break;
    case fmView:
        setWindowTitle(QStringLiteral("View"));
        ui->btOk->hide();
        ui->btNext->hide();
        break;
    }
}

int TfrAddEditDataForm::showPrepared(TFormMode mode)
{
    fFormMode = mode;
    // Reset for each showing, so savedCount after Next, Next and then OK reads 3.
    m_saved = 0;
    // Applied before PrepareData, so the loader already sees the mode and the caption and buttons
    // match it.
    applyMode();
    try {
        PrepareData();
    } catch (const std::exception &e) {
        // The record could not be loaded: nothing to show.
        DialogService::showError(parentWidget(), e);
        // The dialog is never shown when the load fails; the error goes to the parent because this
        // dialog is not visible yet.
        return QDialog::Rejected;
    }
    return DialogService::exec(this);
}

bool TfrAddEditDataForm::trySave()
{
    // A view-only showing never writes, even when trySave is called directly.
    if (fFormMode == fmView)
        return false;
    try {
        if (!prSaveData())
            return false;
    } catch (const std::exception &e) {
        DialogService::showError(this, e);
        return false;
    }
    ++m_saved;
    return true;
}

void TfrAddEditDataForm::btOkClick()
{
    if (trySave())
        accept();
}

void TfrAddEditDataForm::btNextClick()
{
    // The input is cleared only after a successful save, so a failed Next keeps what the user
    // typed.
    if (trySave())
        prClearInput();
}

bool TfrAddEditDataForm::prSaveData() { return false; }
void TfrAddEditDataForm::PrepareData() {}
void TfrAddEditDataForm::prClearInput() {}

bool TfrAddEditDataForm::fnExecWrite(const std::function<void()> &write)
{
    try {
        write();
        return true;
    } catch (const std::exception &e) {
        DialogService::showError(this, e);
        return false;
    }
}

bool TfrAddEditDataForm::fnExecSave(const std::function<qint64()> &write)
{
    // Stays -1 when the write throws; only a write that answered 0 counts as having changed
    // nothing.
    qint64 changed = -1;
    if (!fnExecWrite([&] { changed = write(); }))
        return false;
    // Zero changed rows fail only in edit mode: an add whose write answers 0 still counts as
    // saved.
    if (fFormMode == fmEdit && changed == 0) {
        DialogService::warning(this, recordGoneMessage());
        return false;
    }
    return true;
}

const QString &TfrAddEditDataForm::recordGoneMessage()
{
    // Built on first use and handed out by reference.
    static const QString text = QStringLiteral("ჩანაწერი წაშლილია სხვა მომხმარებლის მიერ. ცვლილებები არ შეინახა!");
    return text;
}

} // namespace zvk
