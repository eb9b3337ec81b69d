/*
 * Window for the utilities that every user may run, wired through TFidUtilityWindow with the
 * buttons from utilsForAllButtons(). Unlike the privileged window, it sends the date chosen in
 * edOpDate and sends no comment.
 */
#include "utFidUtilsForAll.h"
#include "ui_utFidUtilsForAll.h"

#include "DoubleMaskEdit.h"
#include "Helpers.h"
#include "Session.h"

namespace zvk {

using namespace removal;

TfrFidUtilsForAll::TfrFidUtilsForAll(QWidget *parent) : TFidUtilityWindow(parent), ui(new Ui::TfrFidUtilsForAll)
{
    ui->setupUi(this);
    showLegacyAsUnicode(this);
    wireUtilities(utilsForAllButtons(), ui->dmeFID, ui->lbProcess, ui->anWait);
    const QDate today = QDate::currentDate();
    // The earliest accepted date is kOpDateDaysBack (10) days before today. Opened on the 15th of
    // a month, the edit accepts nothing before the 5th.
    ui->edOpDate->setMinimumDate(today.addDays(-kOpDateDaysBack));
    ui->edOpDate->setDate(today);
}

TfrFidUtilsForAll::~TfrFidUtilsForAll() = default;

TDoubleMaskEdit *TfrFidUtilsForAll::dmeFID() const { return ui->dmeFID; }
QDateEdit *TfrFidUtilsForAll::edOpDate() const { return ui->edOpDate; }
QLabel *TfrFidUtilsForAll::lbProcess() const { return ui->lbProcess; }
QWidget *TfrFidUtilsForAll::anWait() const { return ui->anWait; }

UtilityInput TfrFidUtilsForAll::currentInput() const
{
    UtilityInput in;
    in.fid = ui->dmeFID->value();
    in.date = ui->edOpDate->date();
    in.userId = session().USER_ID;
    return in;
}

} // namespace zvk
