/*
 * Edits one family member in a dialog whose names also serve as its confirmation state.
 * dmePIDCheck looks the private number up in the registry, compares the answer with the typed
 * birth date, and fills the names only on success. hasNames gates OK, and anything that could make
 * the match stale goes through clearNames, which also disables OK: a new birth date, going back
 * into the number, or a failed check. preset loads an existing member with OK disabled, so an
 * edited member must be confirmed again; member reads the controls back.
 */
#include "utApplicationV3AddEditFamilyMember.h"
#include "ui_utApplicationV3AddEditFamilyMember.h"

#include "DialogService.h"
#include "DoubleMaskEdit.h"
#include "EnterAsTab.h"
#include "PersonLookup.h"

#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>

namespace zvk {

using namespace applications;

TfrApplicationV3AddEditFamilyMember::TfrApplicationV3AddEditFamilyMember(QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TfrApplicationV3AddEditFamilyMember>())
{
    ui->setupUi(this);
    new EnterAsTab(this);
    ui->btNext->setVisible(false);
    // No names exist yet, so nothing can be accepted.
    ui->btOk->setEnabled(false);
    ui->edBirthDate->setDate(QDate(1980, 1, 1));
    // OK accepts only a member whose first name the registry filled and whose private number
    // the input still shows (whatever the order of clicks).
    connect(ui->btOk, &QPushButton::clicked, this, [this] {
        if (hasNames() && !isEmptyPid(ui->dmePID->shownValue()))
            accept();
        else
            ui->btOk->setEnabled(false);
    });
    connect(ui->btCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The registry answer was checked against the old date, so any date change makes the filled
    // names stale.
    connect(ui->edBirthDate, &QDateEdit::dateChanged, this, [this] {
        clearNames();
        ui->btOk->setEnabled(false);
    });
    // Every confirmed number value is checked by dmePIDCheck below.
    ui->dmePID->setOnCheck([this](const QString &v, bool &mustReturn) { return dmePIDCheck(v, mustReturn); });
    // Leaving the private number enables OK exactly when the registry gave a name.
    connect(ui->dmePID, &TDoubleMaskEdit::valueConfirmed, this, [this] {
        ui->btOk->setEnabled(hasNames());
    });
    // Lets eventFilter see focus arriving in the number's first entry, where re-entry must clear
    // the names.
    ui->dmePID->firstEdit()->installEventFilter(this);
}

TfrApplicationV3AddEditFamilyMember::~TfrApplicationV3AddEditFamilyMember() = default;

QDateEdit *TfrApplicationV3AddEditFamilyMember::edBirthDate() const { return ui->edBirthDate; }
TDoubleMaskEdit *TfrApplicationV3AddEditFamilyMember::dmePID() const { return ui->dmePID; }
QLineEdit *TfrApplicationV3AddEditFamilyMember::edFirstName() const { return ui->edFirstName; }
QLineEdit *TfrApplicationV3AddEditFamilyMember::edLastName() const { return ui->edLastName; }
QPushButton *TfrApplicationV3AddEditFamilyMember::btOk() const { return ui->btOk; }
QPushButton *TfrApplicationV3AddEditFamilyMember::btCancel() const { return ui->btCancel; }

void TfrApplicationV3AddEditFamilyMember::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The birth date is filled first because the number check compares the registry answer with
    // it.
    ui->edBirthDate->setFocus();
}

bool TfrApplicationV3AddEditFamilyMember::eventFilter(QObject *watched, QEvent *event)
{
    // Entering the private number empties the names; the focus coming back with the window
    // (another window or a popup was in front) is no entry.
    if (watched == ui->dmePID->firstEdit() && event->type() == QEvent::FocusIn) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            clearNames();
    }
    return QDialog::eventFilter(watched, event);
}

void TfrApplicationV3AddEditFamilyMember::clearNames()
{
    ui->edFirstName->clear();
    ui->edLastName->clear();
    ui->btOk->setEnabled(false);
}

bool TfrApplicationV3AddEditFamilyMember::hasNames() const
{
    // Only the first name counts, and a name of blanks counts as missing.
    return !ui->edFirstName->text().trimmed().isEmpty();
}

void TfrApplicationV3AddEditFamilyMember::preset(const FamilyMember &m)
{
    // The date is set before the names, and the date handler would otherwise clear names and OK
    // while presetting.
    const QSignalBlocker block(ui->edBirthDate);
    // An invalid birth date leaves the date the dialog already shows.
    if (m.birthDate.isValid())
        ui->edBirthDate->setDate(m.birthDate);
    ui->dmePID->setValue(m.pid);
    ui->edFirstName->setText(m.firstName);
    ui->edLastName->setText(m.lastName);
    // The preset names are shown, but OK waits for the number to be confirmed again.
    ui->btOk->setEnabled(false);
}

FamilyMember TfrApplicationV3AddEditFamilyMember::member() const
{
    FamilyMember m;
    // The number is taken as the input shows it, the same value the OK handler tests for
    // emptiness.
    m.pid = ui->dmePID->shownValue();
    m.birthDate = ui->edBirthDate->date();
    m.firstName = ui->edFirstName->text();
    m.lastName = ui->edLastName->text();
    return m;
}

bool TfrApplicationV3AddEditFamilyMember::dmePIDCheck(const QString &stValue, bool &MustReturn)
{
    // An empty number is accepted as a value, but the cleared names keep OK disabled.
    if (isEmptyPid(stValue)) {
        // both entries left empty: nobody to look up; without names OK stays disabled
        clearNames();
        MustReturn = false;
        return true;
    }
    // Every path below keeps MustReturn true, except a successful match.
    MustReturn = true;
    const std::optional<PersonAnswer> answer = lookupPersonAnswer(stValue);
    const PersonCheckOutcome o = evaluatePersonCheck(answer, ui->edBirthDate->date(), QDate::currentDate(), false);
    // A failed lookup still accepts the number, but without names OK cannot be used.
    if (o == PersonCheckOutcome::LookupFailed) {
        // the number stays; without names OK stays disabled
        DialogService::information(this, msg::SearchError);
        clearNames();
        return true;
    }
    // A registry answer that does not fit, such as one whose birth date differs, rejects the
    // value.
    if (o != PersonCheckOutcome::Ok) {
        clearNames();
        DialogService::information(this, personCheckMessage(o));
        return false;
    }
    // The names come from the registry answer. OK is enabled afterwards by the valueConfirmed
    // handler, not here.
    ui->edFirstName->setText(answer->firstName);
    ui->edLastName->setText(answer->lastName);
    MustReturn = false;
    return true;
}

} // namespace zvk
