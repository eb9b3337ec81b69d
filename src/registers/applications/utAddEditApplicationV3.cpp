#include "utAddEditApplicationV3.h"
#include "ui_utAddEditApplicationV3.h"

#include "AppContext.h"
#include "ClientDataSet.h"
#include "DialogService.h"
#include "DoubleMaskEdit.h"
#include "Helpers.h"
#include "KeyboardLayout.h"
#include "PersonLookup.h"
#include "Session.h"
#include "utApplicationV3AddEditFamilyMember.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include <iterator>

namespace zvk {

using namespace applications;

namespace {
const char *const kDateFormat = "dd/MM/yyyy";
constexpr int kCommunicationBoxes = 6;
constexpr int kReasonBoxes = 7;

/// Enter on one of the buttons of a radio group moves the focus to the control that follows
/// the group.  It watches the application, installed after the window's Enter-as-Tab so that
/// it sees the key first (Enter-as-Tab clicks a focused button and leaves the focus on it).
class EnterLeavesGroup : public QObject {
public:
    EnterLeavesGroup(QObject *parent, const QList<QAbstractButton *> &buttons, QWidget *next)
        : QObject(parent), m_buttons(buttons), m_next(next)
    {
        qApp->installEventFilter(this);
    }
    ~EnterLeavesGroup() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || (key->modifiers() & ~Qt::KeypadModifier))
            return false;
        for (QAbstractButton *b : m_buttons)
            if (b == watched && b == QApplication::focusWidget()) {
                m_next->setFocus(Qt::TabFocusReason);
                return true;
            }
        return false;
    }

private:
    QList<QAbstractButton *> m_buttons;
    QWidget *m_next;
};

} // namespace

TfrAddEditApplicationV3::TfrAddEditApplicationV3(QWidget *parent) : TfrAddEditApplicationV3(false, parent) {}

TfrAddEditApplicationV3::TfrAddEditApplicationV3(bool archive, QWidget *parent)
    : TfrAddEditDataForm(parent), m_archive(archive), ui(std::make_unique<Ui::ApplicationV3Client>())
{
    setObjectName(archive ? QStringLiteral("TfrAddEditApplicationV3Arc") : QStringLiteral("TfrAddEditApplicationV3"));
    auto *holder = new QVBoxLayout(clientArea());
    holder->setContentsMargins(0, 0, 0, 0);
    auto *client = new QWidget(clientArea());
    holder->addWidget(client);
    ui->setupUi(client);
    // The form scrolls: on a low screen it opens shorter, leaving room for the frame's caption
    // and the task bar.
    const QScreen *screen = QGuiApplication::primaryScreen();
    resize(760, screen ? qMin(720, screen->availableGeometry().height() - 80) : 720);

    mdFamilyMembers = new QStandardItemModel(this);
    cdsGetFamilyMembers = new ClientDataSet(QStringLiteral("dspCheckFid"), this);
    cdsCheck = new ClientDataSet(QStringLiteral("dspPrepareData"), this);
    cdsCheck->setCommandText(QStringLiteral("exec PR_CHECK_APPLICATIONS_V3 :FID, :REC_ID"));
    cdsEditedState = new ClientDataSet(QStringLiteral("dspPrepareData"), this);
    cdsEditedState->setCommandText(QLatin1String(applications::kEditedStateSql));
    cdsPrepare->setCommandText(archive ? QStringLiteral("select * from APPLICATIONS_V3_ARC where REC_ID=:REC_ID")
                                       : QStringLiteral("select * from APPLICATIONS_V3 where REC_ID=:REC_ID"));
    cdsGetFamilyMembers->setCommandText(archive
        ? QStringLiteral("select * from APPLICATIONS_V3_FAMILY_MEMBERS_ARC where REC_ID=:REC_ID")
        : QStringLiteral("select * from APPLICATIONS_V3_FAMILY_MEMBERS where REC_ID=:REC_ID"));
    cdsExec->setCommandText(QStringLiteral("EXECUTE dbo.SP_EXEC_STR :QRY "));
    setup();
}

TfrAddEditApplicationV3::~TfrAddEditApplicationV3()
{
    // The application-wide focus watch reads the controls: it must not run while they are
    // being destroyed (a focused control going away changes the focus).
    disconnect(qApp, nullptr, this, nullptr);
}

void TfrAddEditApplicationV3::setup()
{
    // FormCreate: the filling date may range from today - 30 to today + 1 (checked on exit),
    // the Georgian keyboard layout, no Next.
    keyboard::prSetGeoLayout();
    btNext()->setVisible(false);

    m_appTypeGroup = new QButtonGroup(this);
    m_appTypeGroup->addButton(ui->rbAppType0, 0);
    m_appTypeGroup->addButton(ui->rbAppType1, 1);
    m_appTypeGroup->addButton(ui->rbAppType2, 2);
    ui->rbAppType0->setChecked(true);
    m_familyGroup = new QButtonGroup(this);
    m_familyGroup->addButton(ui->rbFamilyMember0, 0);
    m_familyGroup->addButton(ui->rbFamilyMember1, 1);

    ui->edOpDate->setText(QString());
    m_zipListed = ui->edZipCode->text().trimmed();
    m_villageListed = villageKey();
    ui->dmeFID->setOnCheck([this](const QString &v, bool &mr) { return dmeFIDCheck(v, mr); });
    ui->dmePID->setOnCheck([this](const QString &v, bool &mr) { return dmePIDCheck(v, mr); });
    ui->edBirthDate->setDate(QDate(1980, 1, 1));
    connect(ui->edBirthDate, &QDateEdit::dateChanged, this, [this] { ui->dmePID->clear(); });
    // An applicant confirmed after the family-member question was answered is listed (yes)
    // or left out (no) as the answer says, as if the question were left again.
    connect(ui->dmePID, &TDoubleMaskEdit::valueConfirmed, this, [this] {
        if (familyMemberAnswer() >= 0)
            rgFamilyMemberExit();
    });

    ui->JvDBUltimGrid1->setModel(mdFamilyMembers);
    ui->JvDBUltimGrid1->verticalHeader()->setVisible(false);
    connect(ui->JvDBUltimGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { prRefreshMemberButtons(); });
    connect(ui->btAdd, &QPushButton::clicked, this, &TfrAddEditApplicationV3::btAddClick);
    connect(ui->btEdit, &QPushButton::clicked, this, &TfrAddEditApplicationV3::btEditClick);
    connect(ui->btDelete, &QPushButton::clicked, this, &TfrAddEditApplicationV3::btDeleteClick);

    // "Leaving" the two radio groups: a choice made, or the focus gone elsewhere.
    connect(m_familyGroup, &QButtonGroup::idClicked, this, [this] { rgFamilyMemberExit(); });
    connect(m_appTypeGroup, &QButtonGroup::idClicked, this, [this] { rgAppTypeExit(); });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        auto inside = [](QWidget *group, QWidget *w) { return w && (w == group || group->isAncestorOf(w)); };
        if (inside(ui->rgFamilyMember, old) && !inside(ui->rgFamilyMember, now))
            rgFamilyMemberExit();
        if (inside(ui->rgAppType, old) && !inside(ui->rgAppType, now))
            rgAppTypeExit();
    });

    for (QWidget *w : {static_cast<QWidget *>(ui->edZipCode), static_cast<QWidget *>(ui->edRegion),
                       static_cast<QWidget *>(ui->edOpDate), static_cast<QWidget *>(ui->edCity),
                       static_cast<QWidget *>(ui->edGovernment), static_cast<QWidget *>(ui->edVillage),
                       static_cast<QWidget *>(ui->edAddress)})
        w->installEventFilter(this);
    // Enter on the type leads to the applicant's birth date, on the family-member question to
    // the city.  The birth date is typed before the private number: changing it empties the
    // number, which is checked against it.
    new EnterLeavesGroup(this, m_appTypeGroup->buttons(), ui->edBirthDate);
    new EnterLeavesGroup(this, m_familyGroup->buttons(), ui->edCity);
    QWidget::setTabOrder(ui->rbAppType2, ui->edBirthDate);
    QWidget::setTabOrder(ui->edBirthDate, ui->dmePID->firstEdit());
    QWidget::setTabOrder(ui->dmePID->firstEdit(), ui->dmePID->secondEdit());
    QWidget::setTabOrder(ui->dmePID->secondEdit(), ui->rbFamilyMember0);

    // member grid: "#", private number, birth date, names (+ status in the archive)
    QStringList titles = {QStringLiteral("#"), QStringLiteral("პირადი N"), QStringLiteral("დაბ.თარიღი"),
                          QStringLiteral("სახელი"), QStringLiteral("გვარი")};
    if (m_archive)
        titles << QStringLiteral("სტატუსი");
    mdFamilyMembers->setHorizontalHeaderLabels(titles);
    // Widths that fit an eleven-digit number, a date and a name; the last column (surname, or
    // the status in the archive, which is a sentence) takes the rest of the row, unwrapped.
    ui->JvDBUltimGrid1->setWordWrap(false);
    ui->JvDBUltimGrid1->horizontalHeader()->setStretchLastSection(true);
    const int widths[] = {40, 110, 100, 130, 130};
    for (int c = 0; c < int(std::size(widths)); ++c)
        ui->JvDBUltimGrid1->setColumnWidth(c, widths[c]);

    if (m_archive) {
        ui->btAdd->setVisible(false);
        ui->btDelete->setVisible(false);
        ui->lbState->setVisible(true);
    }
    prRefreshMemberButtons();
}

// ---------------------------------------------------------------- controls

TDoubleMaskEdit *TfrAddEditApplicationV3::dmeFID() const { return ui->dmeFID; }
TDoubleMaskEdit *TfrAddEditApplicationV3::dmePID() const { return ui->dmePID; }
QLineEdit *TfrAddEditApplicationV3::edOpDate() const { return ui->edOpDate; }
QGroupBox *TfrAddEditApplicationV3::rgAppType() const { return ui->rgAppType; }
QAbstractButton *TfrAddEditApplicationV3::appTypeButton(int i) const { return m_appTypeGroup->button(i); }
QDateEdit *TfrAddEditApplicationV3::edBirthDate() const { return ui->edBirthDate; }
QLineEdit *TfrAddEditApplicationV3::edFirstName() const { return ui->edFirstName; }
QLineEdit *TfrAddEditApplicationV3::edLastName() const { return ui->edLastName; }
QGroupBox *TfrAddEditApplicationV3::rgFamilyMember() const { return ui->rgFamilyMember; }
QAbstractButton *TfrAddEditApplicationV3::familyMemberButton(int i) const { return m_familyGroup->button(i); }
QLineEdit *TfrAddEditApplicationV3::edContaqtPhone() const { return ui->edContaqtPhone; }
QLineEdit *TfrAddEditApplicationV3::edZipCode() const { return ui->edZipCode; }
QComboBox *TfrAddEditApplicationV3::edCity() const { return ui->edCity; }
QComboBox *TfrAddEditApplicationV3::edGovernment() const { return ui->edGovernment; }
QComboBox *TfrAddEditApplicationV3::edRegion() const { return ui->edRegion; }
QComboBox *TfrAddEditApplicationV3::edVillage() const { return ui->edVillage; }
QComboBox *TfrAddEditApplicationV3::edAddress() const { return ui->edAddress; }
QLineEdit *TfrAddEditApplicationV3::edCommunicationComment() const { return ui->edCommunicationComment; }
QLineEdit *TfrAddEditApplicationV3::edMizeziComment() const { return ui->edMizeziComment; }
QGroupBox *TfrAddEditApplicationV3::gbMizezi() const { return ui->gbMizezi; }
QTableView *TfrAddEditApplicationV3::JvDBUltimGrid1() const { return ui->JvDBUltimGrid1; }
QPushButton *TfrAddEditApplicationV3::btAdd() const { return ui->btAdd; }
QPushButton *TfrAddEditApplicationV3::btEdit() const { return ui->btEdit; }
QPushButton *TfrAddEditApplicationV3::btDelete() const { return ui->btDelete; }
QLabel *TfrAddEditApplicationV3::lbState() const { return ui->lbState; }

QCheckBox *TfrAddEditApplicationV3::cbCommunication(int n) const
{
    return findChild<QCheckBox *>(QStringLiteral("cbCommunication%1").arg(n));
}

QCheckBox *TfrAddEditApplicationV3::cbMizezi(int n) const
{
    return findChild<QCheckBox *>(QStringLiteral("cbMizezi%1").arg(n));
}

QWidget *TfrAddEditApplicationV3::control(const QString &objectName) const
{
    return findChild<QWidget *>(objectName);
}

int TfrAddEditApplicationV3::appType() const { return m_appTypeGroup->checkedId(); }

void TfrAddEditApplicationV3::setAppType(int index)
{
    if (QAbstractButton *b = m_appTypeGroup->button(index))
        b->setChecked(true);
}

int TfrAddEditApplicationV3::familyMemberAnswer() const { return m_familyGroup->checkedId(); }

void TfrAddEditApplicationV3::setFamilyMemberAnswer(int index)
{
    if (index < 0) {
        m_familyGroup->setExclusive(false);
        for (QAbstractButton *b : m_familyGroup->buttons())
            b->setChecked(false);
        m_familyGroup->setExclusive(true);
    } else if (QAbstractButton *b = m_familyGroup->button(index)) {
        b->setChecked(true);
    }
}

void TfrAddEditApplicationV3::showEvent(QShowEvent *event)
{
    TfrAddEditDataForm::showEvent(event);
    btNext()->setVisible(false);
}

// ---------------------------------------------------------------- loading

void TfrAddEditApplicationV3::PrepareData()
{
    cdsPrepare->Close();
    cdsPrepare->ParamByName(QStringLiteral("REC_ID")).setAsInteger(iRecId);
    cdsPrepare->Open();
    m_members.clear();
    if (cdsPrepare->RecordCount() == 0) {
        cdsPrepare->Close();
        refreshMemberGrid();
        return;
    }
    auto f = [this](const char *name) { return cdsPrepare->FindField(QLatin1String(name)); };
    iDist = int(f("REGION_ID").asInteger());
    ui->dmeFID->setValue(f("FID").asString());
    setAppType(int(f("APPLICATION_TYPE").asInteger()));
    ui->rgAppType->setEnabled(false);
    m_typeLoaded = true;
    ui->gbMizezi->setVisible(f("APPLICATION_TYPE").asInteger() == RepeatedAssessment);
    const QDate doc = f("DOC_DATE").asDate();
    ui->edOpDate->setText(doc.isValid() ? doc.toString(QLatin1String(kDateFormat)) : QString());
    ui->edFirstName->setText(f("FIRST_NAME").asString());
    ui->edLastName->setText(f("LAST_NAME").asString());
    {
        const QSignalBlocker block(ui->edBirthDate); // loading is no change of the birth date
        if (f("BIRTH_DATE").asDate().isValid())
            ui->edBirthDate->setDate(f("BIRTH_DATE").asDate());
    }
    ui->dmePID->setValue(f("PID").asString());
    ui->edContaqtPhone->setText(f("PHONE").asString());
    setFamilyMemberAnswer(f("FAMILY_MEMBER").isNull() ? -1 : 1 - int(f("FAMILY_MEMBER").asInteger()));
    ui->edCity->setEditText(f("CITY").asString());
    ui->edGovernment->setEditText(f("GOVERNMENT").asString());
    ui->edZipCode->setText(f("ZIP_CODE").asString());
    ui->edRegion->setEditText(f("REGION").asString());
    ui->edVillage->setEditText(f("VILLAGE").asString());
    ui->edAddress->setEditText(f("ADDRESS").asString());
    ui->edAddressNo->setText(f("ADDRESS_NO").asString());
    ui->edHome1->setText(f("HOME_1").asString());
    ui->edHome2->setText(f("HOME_2").asString());
    ui->edPhone1->setText(f("PHONE_1").asString());
    ui->edPhone2->setText(f("PHONE_2").asString());
    ui->edEMail->setText(f("EMAIL").asString());
    const int comm = int(f("COMMUNICATION_TYPE").asInteger());
    for (int i = 1; i <= kCommunicationBoxes; ++i)
        cbCommunication(i)->setChecked(comm & (1 << (i - 1)));
    ui->edCommunicationComment->setText(f("COMMUNICATION_TYPE_TEXT").asString());
    const int rereg = int(f("REREGISTER_TYPE").asInteger());
    for (int i = 1; i <= kReasonBoxes; ++i)
        cbMizezi(i)->setChecked(rereg & (1 << (i - 1)));
    ui->edMizeziComment->setText(f("REREGISTER_TYPE_TEXT").asString());
    if (m_archive) {
        // The viewer looks nothing up: each address list holds just the value shown, so that
        // opening one does not show an empty list.
        for (QComboBox *c : {ui->edCity, ui->edGovernment, ui->edRegion, ui->edVillage, ui->edAddress}) {
            const QString shown = c->currentText();
            c->clear();
            if (!shown.isEmpty())
                c->addItem(shown);
            c->setEditText(shown);
        }
    }
    // the loaded address belongs to the loaded postal code and administrative unit
    m_zipListed = ui->edZipCode->text().trimmed();
    m_villageListed = villageKey();
    const QString stateStr = f("STATE_STR").asString();

    cdsGetFamilyMembers->Close();
    cdsGetFamilyMembers->ParamByName(QStringLiteral("REC_ID")).setAsInteger(iRecId);
    cdsGetFamilyMembers->Open();
    QList<FamilyMember> rows;
    for (cdsGetFamilyMembers->First(); !cdsGetFamilyMembers->Eof(); cdsGetFamilyMembers->Next()) {
        auto m = [this](const char *name) { return cdsGetFamilyMembers->FindField(QLatin1String(name)); };
        FamilyMember fm;
        fm.itemNo = int(m("ITEM_NO").asInteger());
        fm.pid = m("PID").asString();
        fm.firstName = m("FIRST_NAME").asString();
        fm.lastName = m("LAST_NAME").asString();
        fm.birthDate = m("BIRTH_DATE").asDate();
        fm.personState = int(m("PERSON_STATE").asInteger());
        fm.personStateText = m("PERSON_STATE_TEXT").asString();
        rows.append(fm);
    }
    std::stable_sort(rows.begin(), rows.end(), [](const FamilyMember &a, const FamilyMember &b) { return a.itemNo < b.itemNo; });
    cdsGetFamilyMembers->Close();
    m_members.setRows(rows);
    refreshMemberGrid();
    if (m_archive)
        ui->lbState->setText(stateStr); // a NULL status shows an empty label
}

// ---------------------------------------------------------------- member grid

void TfrAddEditApplicationV3::refreshMemberGrid()
{
    const int keep = currentMemberRow();
    mdFamilyMembers->removeRows(0, mdFamilyMembers->rowCount());
    for (const FamilyMember &m : m_members.rows()) {
        QList<QStandardItem *> items = {
            new QStandardItem(QString::number(m.itemNo)), new QStandardItem(m.pid),
            new QStandardItem(m.birthDate.isValid() ? m.birthDate.toString(QLatin1String(kDateFormat)) : QString()),
            new QStandardItem(m.firstName), new QStandardItem(m.lastName)};
        if (m_archive) {
            items << new QStandardItem(m.personStateText);
            if (m.personState != 0)
                for (QStandardItem *it : items)
                    it->setBackground(QColor(240, 128, 128));
        }
        mdFamilyMembers->appendRow(items);
    }
    if (mdFamilyMembers->rowCount() > 0)
        selectMember(qBound(0, keep, mdFamilyMembers->rowCount() - 1));
    prRefreshMemberButtons();
}

int TfrAddEditApplicationV3::currentMemberRow() const
{
    const QModelIndex i = ui->JvDBUltimGrid1->selectionModel()
                              ? ui->JvDBUltimGrid1->selectionModel()->currentIndex() : QModelIndex();
    return i.isValid() && i.row() < m_members.size() ? i.row() : -1;
}

void TfrAddEditApplicationV3::selectMember(int row)
{
    if (row >= 0 && row < mdFamilyMembers->rowCount())
        ui->JvDBUltimGrid1->setCurrentIndex(mdFamilyMembers->index(row, 0));
    prRefreshMemberButtons();
}

void TfrAddEditApplicationV3::prRefreshMemberButtons()
{
    // The applicant's own row is managed only through the family-member question; nothing
    // is changed in the archive viewer.
    const bool edit = !m_archive && fFormMode != fmView
                      && m_members.canEditRow(currentMemberRow(), ui->dmePID->value().trimmed(), familyMemberAnswer());
    ui->btEdit->setEnabled(edit);
    ui->btDelete->setEnabled(edit);
    ui->btAdd->setEnabled(!m_archive && fFormMode != fmView);
}

FamilyMember TfrAddEditApplicationV3::applicantAsMember() const
{
    FamilyMember m;
    m.pid = ui->dmePID->value().trimmed();
    m.birthDate = ui->edBirthDate->date();
    m.firstName = ui->edFirstName->text();
    m.lastName = ui->edLastName->text();
    return m;
}

void TfrAddEditApplicationV3::rgFamilyMemberExit()
{
    if (m_archive)
        return;
    const FamilyMember applicant = applicantAsMember();
    if (!isEmptyPid(applicant.pid))
        m_members.setApplicantMembership(familyMemberAnswer(), applicant);
    refreshMemberGrid();
}

void TfrAddEditApplicationV3::rgAppTypeExit()
{
    if (appType() == FirstRegistration) {
        ui->gbMizezi->setEnabled(false);
        for (int i = 1; i <= kReasonBoxes; ++i)
            cbMizezi(i)->setChecked(false);
        ui->edMizeziComment->clear();
    }
}

void TfrAddEditApplicationV3::btAddClick()
{
    if (m_archive || fFormMode == fmView)
        return;
    TfrApplicationV3AddEditFamilyMember dlg(this);
    if (DialogService::exec(&dlg) == QDialog::Accepted) {
        const auto o = m_members.add(dlg.member(), ui->dmePID->value().trimmed(), familyMemberAnswer() == 1);
        if (o == FamilyMemberList::Outcome::ApplicantNotMember)
            DialogService::information(this, msg::NotFamilyMember);
        else if (o == FamilyMemberList::Outcome::Duplicate)
            DialogService::information(this, msg::AlreadyInFamily);
        else
            selectMember(m_members.size() - 1);
    }
    m_members.renumber();
    refreshMemberGrid();
}

void TfrAddEditApplicationV3::btEditClick()
{
    const int row = currentMemberRow();
    if (row < 0 || !ui->btEdit->isEnabled())
        return;
    TfrApplicationV3AddEditFamilyMember dlg(this);
    dlg.preset(m_members.rows().at(row));
    if (DialogService::exec(&dlg) == QDialog::Accepted) {
        const auto o = m_members.edit(row, dlg.member(), ui->dmePID->value().trimmed(), familyMemberAnswer() == 1);
        if (o == FamilyMemberList::Outcome::ApplicantNotMember)
            DialogService::information(this, msg::NotFamilyMember);
        else if (o == FamilyMemberList::Outcome::Duplicate)
            DialogService::information(this, msg::AlreadyInFamily);
    }
    refreshMemberGrid();
}

void TfrAddEditApplicationV3::btDeleteClick()
{
    const int row = currentMemberRow();
    if (row < 0 || !ui->btDelete->isEnabled())
        return;
    if (DialogService::confirmOkCancel(this, msg::AreYouSure))
        m_members.remove(row);
    m_members.renumber();
    refreshMemberGrid();
}

// ---------------------------------------------------------------- checks

bool TfrAddEditApplicationV3::dmeFIDCheck(const QString &stValue, bool &MustReturn)
{
    // The archive viewer stores nothing: a number typed there is neither checked on the
    // server nor allowed to change the kind of application shown.
    if (m_archive) {
        MustReturn = false;
        return true;
    }
    if (isEmptyFid(stValue)) {
        // Both entries left empty: no family to check, and the kinds allowed and the reasons
        // marked stay as they are; OK asks for the FID.
        MustReturn = false;
        return true;
    }
    MustReturn = true;
    // An opened application keeps the type it was saved with (the save does not write it
    // back): the check may still refuse the FID, but it chooses no type and no reasons, which
    // would otherwise apply the wrong type's rules to the save and drop the saved reasons.
    if (!m_typeLoaded)
        for (QAbstractButton *b : m_appTypeGroup->buttons())
            b->setEnabled(true);
    FidCheckColumns cols;
    try {
        WaitIndicator wait;
        cdsCheck->Close();
        cdsCheck->ParamByName(QStringLiteral("FID")).setAsString(stValue.trimmed());
        cdsCheck->ParamByName(QStringLiteral("REC_ID")).setAsInteger(iRecId);
        cdsCheck->Open();
        cols = FidCheckColumns::fromResult(cdsCheck->resultSet());
        cdsCheck->Close();
    } catch (const std::exception &e) {
        // a failing check accepts nothing; the window stays usable
        DialogService::showError(this, e);
        return false;
    }
    const FidCheckOutcome o = evaluateFidCheck(cols);
    switch (o) {
    case FidCheckOutcome::Cancelled:
    case FidCheckOutcome::PreviousOpen:
        DialogService::information(this, fidCheckMessage(o));
        return false;
    case FidCheckOutcome::FirstOnly:
        if (m_typeLoaded)
            break;
        m_appTypeGroup->button(Cancellation)->setEnabled(false);
        m_appTypeGroup->button(RepeatedAssessment)->setEnabled(false);
        setAppType(FirstRegistration);
        ui->gbMizezi->setVisible(false);
        // A first registration has no reasons: those marked for an earlier FID go, as when
        // the type group is left on type 0 (hidden, they would be saved or block the save).
        rgAppTypeExit();
        break;
    case FidCheckOutcome::RepeatOrCancel:
        if (m_typeLoaded)
            break;
        m_appTypeGroup->button(FirstRegistration)->setEnabled(false);
        setAppType(RepeatedAssessment);
        ui->gbMizezi->setVisible(true);
        ui->gbMizezi->setEnabled(true);
        break;
    }
    MustReturn = false;
    return true;
}

bool TfrAddEditApplicationV3::dmePIDCheck(const QString &stValue, bool &MustReturn)
{
    // nor is anybody looked up in the civil registry from the archive viewer
    if (m_archive) {
        MustReturn = false;
        return true;
    }
    if (isEmptyPid(stValue)) {
        // Both entries left empty: nobody to look up (the registry would only answer with an
        // error and hold the focus here).  The names go with the number; OK asks for it.
        ui->edFirstName->clear();
        ui->edLastName->clear();
        MustReturn = false;
        return true;
    }
    MustReturn = true;
    const std::optional<PersonAnswer> answer = lookupPersonAnswer(stValue);
    const PersonCheckOutcome o = evaluatePersonCheck(answer, ui->edBirthDate->date(), QDate::currentDate(), true);
    if (o != PersonCheckOutcome::Ok) {
        // The numbers are cleared by the failed check: the previous person's names go with them.
        ui->edFirstName->clear();
        ui->edLastName->clear();
        DialogService::information(this, personCheckMessage(o));
        return false;
    }
    ui->edFirstName->setText(answer->firstName);
    ui->edLastName->setText(answer->lastName);
    MustReturn = false;
    return true;
}

// ---------------------------------------------------------------- postal codes

void TfrAddEditApplicationV3::fillZipCombo(QComboBox *combo, const QString &table, const QString &column)
{
    prFillComboFromSQL(combo,
                       QStringLiteral("SELECT DISTINCT CONVERT(int, ZIP_CODE) as ZIP_CODE, dbo.fn_con2utf8_zeko(%1) as NAME "
                                      "FROM %2 WHERE ZIP_CODE = :ZIP_CODE").arg(column, table),
                       {Param{QStringLiteral("ZIP_CODE"), ValueType::Text, ui->edZipCode->text().trimmed()}},
                       QStringLiteral("ZIP_CODE"), QStringLiteral("NAME"), false);
    combo->setCurrentIndex(-1);
    combo->setEditText(QString());
}

QString TfrAddEditApplicationV3::villageKey() const
{
    return ui->edZipCode->text().trimmed() + u'\n' + ui->edRegion->currentText();
}

namespace {

/// The edit texts of some address combos, put back after their lists were refilled.
struct ComboTexts {
    QList<std::pair<QComboBox *, QString>> texts;
    explicit ComboTexts(std::initializer_list<QComboBox *> combos)
    {
        for (QComboBox *c : combos)
            texts.append({c, c->currentText()});
    }
    void restore() const
    {
        for (const auto &[combo, text] : texts)
            combo->setEditText(text);
    }
};

} // namespace

void TfrAddEditApplicationV3::edZipCodeExit()
{
    if (m_archive)
        return;
    // A new postal code empties the four address parts it lists.  Passing through an
    // unchanged code (the one loaded or last listed) only refills the lists: what the user
    // chose or typed there stays.  A failed query leaves every text as it was.
    const QString code = ui->edZipCode->text().trimmed();
    const ComboTexts before{ui->edCity, ui->edRegion, ui->edGovernment, ui->edAddress};
    try {
        WaitIndicator wait;
        fillZipCombo(ui->edCity, QStringLiteral("ZIP_CODE_CITYS_2"), QStringLiteral("CITY"));
        fillZipCombo(ui->edRegion, QStringLiteral("ZIP_CODE_VILLAGES_2"), QStringLiteral("GOVERNMENT"));
        fillZipCombo(ui->edGovernment, QStringLiteral("ZIP_CODE_DISTRICTS_2"), QStringLiteral("DISTRICT"));
        fillZipCombo(ui->edAddress, QStringLiteral("ZIP_CODE_STREETS"), QStringLiteral("STREET"));
    } catch (const std::exception &e) {
        before.restore();
        DialogService::showError(this, e);
        return;
    }
    if (code == m_zipListed)
        before.restore();
    m_zipListed = code;
}

void TfrAddEditApplicationV3::edRegionExit()
{
    if (m_archive)
        return;
    // As for the postal code: the village is emptied only for another administrative unit
    // (or code), and kept when a query fails.
    const QString key = villageKey();
    const ComboTexts before{ui->edVillage};
    try {
        WaitIndicator wait;
        prFillComboFromSQL(ui->edVillage,
                           QStringLiteral("SELECT DISTINCT CONVERT(int, ZIP_CODE) as ZIP_CODE, dbo.fn_con2utf8_zeko(VILLAGE) as NAME "
                                          "FROM ZIP_CODE_VILLAGES_2 WHERE ZIP_CODE = :ZIP_CODE "
                                          "AND dbo.fn_con2utf8_zeko(GOVERNMENT) = :GOVERNMENT"),
                           {Param{QStringLiteral("ZIP_CODE"), ValueType::Text, ui->edZipCode->text().trimmed()},
                            Param{QStringLiteral("GOVERNMENT"), ValueType::Text, ui->edRegion->currentText()}},
                           QStringLiteral("ZIP_CODE"), QStringLiteral("NAME"), false);
        ui->edVillage->setCurrentIndex(-1);
        ui->edVillage->setEditText(QString());
    } catch (const std::exception &e) {
        before.restore();
        DialogService::showError(this, e);
        return;
    }
    if (key == m_villageListed)
        before.restore();
    m_villageListed = key;
}

QDate TfrAddEditApplicationV3::opDate(bool *ok) const
{
    const QDate d = QDate::fromString(ui->edOpDate->text().trimmed(), QLatin1String(kDateFormat));
    *ok = d.isValid();
    return d;
}

bool TfrAddEditApplicationV3::opDateInRange(const QDate &d) const
{
    if (m_archive)
        return d.isValid();
    const QDate today = QDate::currentDate();
    if (d >= today.addDays(-30) && d <= today.addDays(1))
        return true;
    // an edited application keeps the filling date it was saved with
    return fFormMode == fmEdit && cdsPrepare->isActive() && d == cdsPrepare->FindField(QStringLiteral("DOC_DATE")).asDate();
}

void TfrAddEditApplicationV3::edOpDateExit()
{
    if (m_archive || QString(ui->edOpDate->text()).remove(u'/').trimmed().isEmpty())
        return;
    bool ok = false;
    const QDate d = opDate(&ok);
    if (!ok || !opDateInRange(d)) {
        const QDate today = QDate::currentDate();
        DialogService::warning(this, QStringLiteral("The filling date must lie between %1 and %2")
                                         .arg(today.addDays(-30).toString(QLatin1String(kDateFormat)),
                                              today.addDays(1).toString(QLatin1String(kDateFormat))));
    }
}

bool TfrAddEditApplicationV3::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut) {
        if (watched == ui->edZipCode)
            edZipCodeExit();
        else if (watched == ui->edRegion)
            edRegionExit();
        else if (watched == ui->edOpDate)
            edOpDateExit();
    } else if (event->type() == QEvent::FocusIn) {
        // the address lists drop down when the user moves into them
        auto *combo = qobject_cast<QComboBox *>(watched);
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        if (combo && combo->count() > 0 && (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason))
            combo->showPopup();
    }
    return TfrAddEditDataForm::eventFilter(watched, event);
}

// ---------------------------------------------------------------- saving

ApplicationV3Record TfrAddEditApplicationV3::record() const
{
    ApplicationV3Record r;
    r.applicationType = qMax(0, appType());
    // The numbers count only while their inputs still show them: a mismatch empties the
    // entries but leaves the value confirmed before, which is no longer the user's.
    r.fid = ui->dmeFID->shownValue();
    bool ok = false;
    r.docDate = opDate(&ok);
    r.firstName = ui->edFirstName->text();
    r.lastName = ui->edLastName->text();
    r.birthDate = ui->edBirthDate->date();
    r.pid = ui->dmePID->shownValue();
    r.phone = ui->edContaqtPhone->text();
    r.familyMemberAnswer = familyMemberAnswer();
    r.zipCode = ui->edZipCode->text();
    r.city = ui->edCity->currentText();
    r.region = ui->edRegion->currentText();
    r.government = ui->edGovernment->currentText();
    r.village = ui->edVillage->currentText();
    r.address = ui->edAddress->currentText();
    r.addressNo = ui->edAddressNo->text();
    r.home1 = ui->edHome1->text();
    r.home2 = ui->edHome2->text();
    r.phone1 = ui->edPhone1->text();
    r.phone2 = ui->edPhone2->text();
    r.email = ui->edEMail->text();
    for (int i = 1; i <= kCommunicationBoxes; ++i)
        if (cbCommunication(i)->isChecked())
            r.communicationBits |= 1 << (i - 1);
    r.communicationText = ui->edCommunicationComment->text();
    for (int i = 1; i <= kReasonBoxes; ++i)
        if (cbMizezi(i)->isChecked())
            r.reregisterBits |= 1 << (i - 1);
    r.reregisterText = ui->edMizeziComment->text();
    return r;
}

void TfrAddEditApplicationV3::focusControl(const QString &name)
{
    if (name == QLatin1String("dmeFID"))
        ui->dmeFID->firstEdit()->setFocus();
    else if (name == QLatin1String("dmePID"))
        ui->dmePID->firstEdit()->setFocus();
    else if (QWidget *w = control(name))
        w->setFocus();
}

bool TfrAddEditApplicationV3::prSaveData()
{
    if (m_archive)
        return false;
    const ApplicationV3Record r = record();
    bool ok = false;
    const QDate d = opDate(&ok);
    ValidationInput in;
    in.opDateText = ui->edOpDate->text();
    in.opDateValid = ok && opDateInRange(d);
    in.fidValue = r.fid;
    in.pidValue = r.pid;
    in.applicationType = r.applicationType;
    in.memberCount = m_members.size();
    in.communicationBits = r.communicationBits;
    in.reregisterBits = r.reregisterBits;
    in.reregisterText = r.reregisterText;
    if (const auto failure = validate(in)) {
        if (failure->messageWindow)
            DialogService::showMessage(this, failure->message);
        else
            DialogService::information(this, failure->message);
        focusControl(failure->focus);
        return false;
    }

    if (fFormMode == fmEdit) {
        // Another user may have deleted or authorised the application since it was opened: say
        // so and keep the input instead of writing into it (the batch itself refuses it too).
        std::optional<qint64> state;
        {
            WaitIndicator wait;
            cdsEditedState->Close();
            cdsEditedState->ParamByName(QStringLiteral("REC_ID")).setAsInteger(iRecId);
            cdsEditedState->Open();
            if (cdsEditedState->RecordCount() > 0)
                state = cdsEditedState->FieldByName(QStringLiteral("REC_STATE")).asInteger();
            cdsEditedState->Close();
        }
        if (const auto problem = editedStateProblem(state)) {
            DialogService::warning(this, *problem);
            return false;
        }
    }
    WaitIndicator wait;
    const TSessionInfo &s = session();
    const QString batch = buildSaveBatch(fFormMode == fmEdit ? FormMode::Edit : FormMode::Add, iRecId, r,
                                         m_members.rows(), s.REGION_ID, s.USER_ID);
    cdsExec->Close();
    cdsExec->setCommandText(QStringLiteral("EXECUTE dbo.SP_EXEC_STR :QRY "));
    cdsExec->ParamByName(QStringLiteral("QRY")).setAsString(batch);
    cdsExec->Execute();
    return true;
}

} // namespace zvk
