/*
 * Window for the privileged per-family utilities. The constructor collects the button caption of
 * each entry in fidUtilities() and passes them to wireUtilities in TFidUtilityWindow, together
 * with the FID entry, the process label and the wait widget. currentInput supplies the values that
 * the base class sends, and it reads them fresh from the editors on each call.
 */
#include "utFidUtils.h"
#include "ui_utFidUtils.h"

#include "DoubleMaskEdit.h"
#include "Helpers.h"
#include "Session.h"

namespace zvk {

using namespace removal;

TfrFidUtils::TfrFidUtils(QWidget *parent) : TFidUtilityWindow(parent), ui(new Ui::TfrFidUtils)
{
    ui->setupUi(this);
    showLegacyAsUnicode(this);
    QStringList buttons;
    for (const FidUtility &u : fidUtilities())
        buttons << u.button;
    wireUtilities(buttons, ui->dmeFID, ui->lbProcess, ui->anWait);
}

TfrFidUtils::~TfrFidUtils() = default;

TDoubleMaskEdit *TfrFidUtils::dmeFID() const { return ui->dmeFID; }
QLineEdit *TfrFidUtils::edComment() const { return ui->edComment; }
QLabel *TfrFidUtils::lbProcess() const { return ui->lbProcess; }
QWidget *TfrFidUtils::anWait() const { return ui->anWait; }

UtilityInput TfrFidUtils::currentInput() const
{
    UtilityInput in;
    in.fid = ui->dmeFID->value();
    in.comment = ui->edComment->text(); // sent as typed
    // The date is always today, because this window has no date entry.
    in.date = QDate::currentDate();
    in.userId = session().USER_ID;
    return in;
}

} // namespace zvk
