/*
 * Holds the static menu catalogue and a mutable table that maps action names to window factories.
 * A caller can find a command's row with findCommand and open its window through the factory
 * stored under the same action name. child<T> and modal<T> are the two factory shapes. The first
 * hands the new widget to the MDI area and returns it. The second runs a dialog to the end,
 * deletes it and returns null. Every Child and Modal row of the catalogue has a factory of the
 * matching shape in factoryTable; Menu, Separator, Disabled and Exit rows have none.
 * setWindowFactory edits the same table that windowFactories returns, so later lookups see its
 * changes.
 */
#include "Commands.h"

#include "AppContext.h"
#include "DialogService.h"

#include <QDialog>
#include <QRegularExpression>
#include <memory>

// Windows of the registers (one #include per wired window).
#include "utPrintGenerations.h"
#include "utDisablesListForm.h"
#include "utDeletesListForm.h"
#include "utListStopsAndPauses.h"
#include "utListChangeReciver.h"
#include "utListApplicationV3.h"
#include "utListApplicationV3Arc.h"
#include "utListDeclarationV3.h"
#include "utCalculateScores.h"
#include "utFidUtils.h"
#include "utFidUtilsForAll.h"
#include "utChangeAccrDate.h"
#include "utListApp2ForDeletes.h"
#include "utListChasadziriFIDebi.h"
#include "utListDataForControl.h"
#include "utListMonitoringisShedegi.h"
#include "utListSocialAgentCerilobitiAqtri.h"
#include "utListVisitForm.h"
#include "utListFormSocAgents.h"
#include "utSocAgentsSalaryListForm.h"
#include "utBankInfo.h"
#include "utDevnCompactBankInfo.h"
#include "utNewBankInfo.h"
#include "utMotitorForGen.h"
#include "utListPrintMonitors.h"
#include "utVurtControlFID.h"
#include "utInfo.h"
#include "utAppInfo.h"
#include "utReportChangedTranses.h"
#include "utReportDevnMoney.h"
#include "utReportStopedPersons.h"
#include "utListNonComparedPersons.h"
#include "utReportOutOfCountryPersons.h"
#include "utReportOutOfCountryPersonsDetail.h"
#include "utReportVHLOwnersPersons.h"
#include "utReportFromRevenue.h"
#include "utListGroups.h"
#include "utListCorrectPersonLog.h"
#include "utListCorrectAddress.h"

namespace zvk::shell {

namespace {

/// A child window of the frame: created, shown in the MDI area, released when closed.
template <typename T> QWidget *child(QWidget *parent)
{
    // T must be constructible from a single QWidget parent. The window is built with the frame as
    // its Qt parent, then handed to AppContext::addSubWindow, and the same pointer is returned, so
    // a caller can go on working with the window already on screen.
    auto *w = new T(parent);
    AppContext::addSubWindow(w);
    return w;
}

/// A modal window: created, run through the dialog service, released on return.  Only a
/// dialog can be run this way: a plain widget would be released as soon as it was shown.
template <typename T> QWidget *modal(QWidget *parent)
{
    // Checked at compile time: wiring a window that is not a dialog through modal<> in
    // factoryTable fails to build.
    static_assert(std::is_base_of_v<QDialog, T>, "a modal command opens a QDialog");
    // The unique_ptr deletes the dialog when this function returns, and also when exec throws, so
    // no dialog outlives its run; QObject's destructor also takes it out of the parent's children.
    std::unique_ptr<T> w(new T(parent));
    DialogService::exec(w.get());
    // Null is returned whatever the dialog's result, so a factory gives its caller no way to tell
    // Accepted from Rejected.
    return nullptr;
}

} // namespace

// A function-local static, built on the first call and reused after that; nothing here changes it,
// so pointers that findCommand returns into it stay valid for the whole run.
const QList<Cmd> &commandCatalogue()
{
    // Rows are in menu order. Separators carry only their kind. Menu rows have no action, category
    // or window class. The Disabled row names no window class, and neither it nor acExit has a
    // factory. Tag 1 marks the commands whose rights group hasTagOneRights checks.
    static const QList<Cmd> list = {
    {Cmd::Menu, nullptr, nullptr, u"საერთო(&X)", nullptr, 0},
    {Cmd::Child, "acListApplicationV3", u"მთავარი", u"განაცხადები V3(&3)", "TfrListApplicationV3", 0},
    {Cmd::Child, "acListApplicationVArc", u"მთავარი", u"განაცხადები V3 არქივი(&S)", "TfrListApplicationV3Arc", 0},
    {Cmd::Child, "acListSocialAgentCerilobitiAqtri", u"მთავარი", u"წერილობითი აქტი(&V)", "TfrListSocialAgentCerilobitiAqtri", 0},
    {Cmd::Child, "acListSocialAgentVisitForm", u"მთავარი", u"უფროსი სოციალური აგენტის ვიზიტის ფორმა(&T)", "TfrListVisitForm", 0},
    {Cmd::Separator, nullptr, nullptr, nullptr, nullptr, 0},
    {Cmd::Child, "acListDeclarationV3", u"მთავარი", u"დეკლარაციები V3(&Q)", "TfrListDeclarationV3", 0},
    {Cmd::Separator, nullptr, nullptr, nullptr, nullptr, 0},
    {Cmd::Child, "acListMonitoringisShedegi", u"მთავარი", u"მონიტორინგის შედეგები(&R)", "TfrListMonitoringisShedegi", 0},
    {Cmd::Separator, nullptr, nullptr, nullptr, nullptr, 0},
    {Cmd::Child, "acDisables", u"მთავარი", u"დანიშვნის პროცედურის შეჩერება(&W)", "TfrDisablesListForm", 0},
    {Cmd::Child, "acListPrintMonitors", u"მთავარი", u"მონიტორების შედეგები (ძველი)(&X)", "TfrListPrintMonitors", 0},
    {Cmd::Child, "acStopAndPauses", u"მთავარი", u"შემწეობის შეჩერება/გაუქმება(&Z)", "TfrListStopsAndPauses", 0},
    {Cmd::Separator, nullptr, nullptr, nullptr, nullptr, 0},
    {Cmd::Child, "acDeletes", u"მთავარი", u"წასაშლელი დეკლარაციები(&Y)", "TfrDeletesListForm", 0},
    {Cmd::Child, "acListChasadziriFIDebi", u"მთავარი", u"წასაშლელი FIDები(&F)", "TfrListChasadziriFIDebi", 1},
    {Cmd::Child, "acListApp2ForDeletes", u"მთავარი", u"წასაშლელი განაცხადები(&U)", "TfrListApp2ForDeletes", 0},
    {Cmd::Separator, nullptr, nullptr, nullptr, nullptr, 0},
    {Cmd::Menu, nullptr, nullptr, u"კორექტირება(&W)", nullptr, 0},
    {Cmd::Child, "acListCorrectPersons", u"კორექტირება", u"პერსონალური მონაცემების კორექტირება(&Z)", "TfrListCorrectPersonLog", 0},
    {Cmd::Child, "acvar", u"კორექტირება", u"მისამართის კორექტირება(&Y)", "TfrListCorrectAddress", 0},
    {Cmd::Separator, nullptr, nullptr, nullptr, nullptr, 0},
    {Cmd::Modal, "acChangeAccrDate", u"კორექტირება", u"AccrDate-ს შეცვლა(&A)", "TfrChangeAccrDate", 1},
    {Cmd::Modal, "acUtilsForAll", u"კორექტირება", u"&Utils for All", "TfrFidUtilsForAll", 0},
    {Cmd::Modal, "acFIDUtils", u"კორექტირება", u"U&tils", "TfrFidUtils", 1},
    {Cmd::Separator, nullptr, nullptr, nullptr, nullptr, 0},
    {Cmd::Child, "acListDataForControl", u"კორექტირება", u"ბაზის გაწმერნდა(&X)", "TfrListDataForControl", 0},
    {Cmd::Modal, "acCalculateScores", u"კორექტირება", u"Calculate Scores", "TfrCalculateScores", 1},
    {Cmd::Menu, nullptr, nullptr, u"ინფორმაცია(&Y)", nullptr, 0},
    {Cmd::Child, "asChangeReciver", u"ინფორმაცია", u"მიმღების შეცვლა(&Q)", "TfrListChangeReciver", 0},
    {Cmd::Child, "acInfo", u"ინფორმაცია", u"ინფორმაცია ოჯახის შესახებ(&R)", "TfrInfo", 0},
    {Cmd::Child, "acBankInfo", u"ინფორმაცია", u"ბანკის ინფორმაცია(&S)", "TfrBankInfo", 0},
    {Cmd::Child, "acNewBankInfo", u"ინფორმაცია", u"ბანკის ინფორმაცია (ახალი)(&P)", "TfrNewBankInfo", 0},
    {Cmd::Child, "acVurtControlFIDs", u"ინფორმაცია", u"საარსებო შემწეობის მიმღებთა გენერაცია(&T)", "TfrListVurtControlFID", 0},
    {Cmd::Child, "acCompactDevnBankInfo", u"ინფორმაცია", u"ინფორმაცია კომპაქტურად ჩასახლებული დევნილების გადარიცხვაზე(&U)", "TfrDevnCompactBankInfo", 0},
    {Cmd::Separator, nullptr, nullptr, nullptr, nullptr, 0},
    {Cmd::Modal, "acMonitorsForGen", u"ინფორმაცია", u"მონიტორების გენერაცია(&V)", "TfrMonitorForGen", 0},
    {Cmd::Child, "acAppInfo", u"ინფორმაცია", u"არარეაგირებული განაცხადები / დავალებების ფორმირება(&W)", "TfrAppInfo", 0},
    {Cmd::Child, "acPrintGenerations", u"ინფორმაცია", u"გენერაციების ბეჭვდა(&X)", "TfrPrintGenerations", 0},
    {Cmd::Separator, nullptr, nullptr, nullptr, nullptr, 0},
    {Cmd::Child, "acSocAgents", u"ინფორმაცია", u"სოციალური აგენტები(&Y)", "TfrListFormSocAgents", 0},
    {Cmd::Child, "acSocAgentsSalary", u"ინფორმაცია", u"სოციალური აგენტების სტატისტიკა(&Z)", "TfrSocAgentsSalaryListForm", 0},
    {Cmd::Menu, nullptr, nullptr, u"&Reports", nullptr, 0},
    {Cmd::Modal, "acListNonComparedPersons", u"Reports", u"სამოქალაქო რეესტრთან არდამთხვეული პიროვნებების სია(&Z)", "TfrListNonComparedPersons", 0},
    {Cmd::Separator, nullptr, nullptr, nullptr, nullptr, 0},
    {Cmd::Disabled, "acReportTransMoney", u"Reports", u"BANK: სავარაუდოთ გადასარიცხი თანხების რეესტრი(&B)", nullptr, 0},
    {Cmd::Modal, "acReportChangedTranses", u"Reports", u"BANK: საკურადღებო გადასარიცხი თანხების რეესტრი(&A)", "TfrReportChangedTranses", 0},
    {Cmd::Separator, nullptr, nullptr, nullptr, nullptr, 0},
    {Cmd::Modal, "acReportStopedPersons", u"Reports", u"შეჩერებული პიროვნებების რეესტრი(&X)", "TfrReportStopedPersons", 0},
    {Cmd::Modal, "acReportFromRevenue", u"Reports", u"&Report From Revenue", "TfrReportFromRevenue", 0},
    {Cmd::Modal, "acReportDevnMoney", u"Reports", u"დევნილობის შემწეობის ჩარიცხვა(&W)", "TfrReportDevnMoney", 0},
    {Cmd::Modal, "acReportOutOfCountryPersons", u"Reports", u"საზღვრის გარეთ 3 თვეზე მეტხანს მყოფი პიროვნებების სია(&3)", "TfrReportOutOfCountryPersons", 0},
    {Cmd::Modal, "acReportOutOfCountryPersonsDetail", u"Reports", u"ბენეფიციარების მიუერ საზღვრის გადაკვეთის სტატისტიკა(&U)", "TfrReportOutOfCountryPersonsDetail", 0},
    {Cmd::Modal, "acReportVHLOwnersPersons", u"Reports", u"მანქანების მფლობელების რეესტრი(&V)", "TfrReportVHLOwnersPersons", 0},
    {Cmd::Menu, nullptr, nullptr, u"სისტემა(&Z)", nullptr, 0},
    {Cmd::Separator, nullptr, nullptr, nullptr, nullptr, 0},
    {Cmd::Child, "acListGroups", u"სისტემა", u"უფლებათა ჯგუფები(&Y)", "TfrListGroups", 1},
    {Cmd::Separator, nullptr, nullptr, nullptr, nullptr, 0},
    {Cmd::Exit, "acExit", u"სისტემა", u"გასვლა(&Z)", nullptr, 0},
    };
    // Returned by reference to the static, so callers share the one list.
    return list;
}

// Linear scan in catalogue order, so if two rows share an action name the first one wins.
const Cmd *findCommand(const QString &action)
{
    // Rows with a null action, that is menus and separators, are skipped before the comparison.
    // Matching is exact and case-sensitive: "acinfo" does not find "acInfo".
    for (const Cmd &c : commandCatalogue())
        if (c.action && action == QLatin1String(c.action))
            return &c;
    // Also reached for an empty name, since every row that has an action has a non-empty one.
    return nullptr;
}

// The one mutable table behind windowFactories and setWindowFactory. It is a function-local
// static, so it is filled on first use, and each later call sees every insertion and removal made
// since.
static QHash<QString, WindowFactory> &factoryTable()
{
    // Keys must match the catalogue's action strings exactly, spelled as they stand there, such as
    // "asChangeReciver" and "acvar". Their order does not matter. Each Child row is wired with
    // child<> and each Modal row with modal<>, matching the catalogue's kinds.
    static QHash<QString, WindowFactory> table = {
        // {"acListApplicationV3", child<TfrListApplicationV3>},
        {"acPrintGenerations", child<family::TfrPrintGenerations>},
        {"acDisables", child<TfrDisablesListForm>},
        {"acDeletes", child<TfrDeletesListForm>},
        {"acStopAndPauses", child<TfrListStopsAndPauses>},
        {"asChangeReciver", child<TfrListChangeReciver>},
        {"acListApplicationV3", child<TfrListApplicationV3>},
        {"acListApplicationVArc", child<TfrListApplicationV3Arc>},
        {"acListDeclarationV3", child<TfrListDeclarationV3>},
        {"acCalculateScores", modal<TfrCalculateScores>},
        {"acFIDUtils", modal<TfrFidUtils>},
        {"acUtilsForAll", modal<TfrFidUtilsForAll>},
        {"acChangeAccrDate", modal<TfrChangeAccrDate>},
        {"acListApp2ForDeletes", child<TfrListApp2ForDeletes>},
        {"acListChasadziriFIDebi", child<TfrListChasadziriFIDebi>},
        {"acListDataForControl", child<TfrListDataForControl>},
        {"acListMonitoringisShedegi", child<TfrListMonitoringisShedegi>},
        {"acListSocialAgentCerilobitiAqtri", child<TfrListSocialAgentCerilobitiAqtri>},
        {"acListSocialAgentVisitForm", child<TfrListVisitForm>},
        {"acSocAgents", child<TfrListFormSocAgents>},
        {"acSocAgentsSalary", child<TfrSocAgentsSalaryListForm>},
        {"acBankInfo", child<bank::TfrBankInfo>},
        {"acCompactDevnBankInfo", child<bank::TfrDevnCompactBankInfo>},
        {"acNewBankInfo", child<bank::TfrNewBankInfo>},
        {"acMonitorsForGen", modal<bank::TfrMonitorForGen>},
        {"acListPrintMonitors", child<bank::TfrListPrintMonitors>},
        {"acVurtControlFIDs", child<bank::TfrListVurtControlFID>},
        {"acInfo", child<familyinfo::TfrInfo>},
        {"acAppInfo", child<familyinfo::TfrAppInfo>},
        {"acReportChangedTranses", modal<TfrReportChangedTranses>},
        {"acReportDevnMoney", modal<TfrReportDevnMoney>},
        {"acReportStopedPersons", modal<TfrReportStopedPersons>},
        {"acListNonComparedPersons", modal<TfrListNonComparedPersons>},
        {"acReportOutOfCountryPersons", modal<TfrReportOutOfCountryPersons>},
        {"acReportOutOfCountryPersonsDetail", modal<TfrReportOutOfCountryPersonsDetail>},
        {"acReportVHLOwnersPersons", modal<TfrReportVHLOwnersPersons>},
        {"acReportFromRevenue", modal<TfrReportFromRevenue>},
        {"acListGroups", child<TfrListGroups>},
        {"acListCorrectPersons", child<TfrListCorrectPersonLog>},
        {"acvar", child<TfrListCorrectAddress>},
    };
    // A reference to the static table, never a copy.
    return table;
}

const QHash<QString, WindowFactory> &windowFactories()
{
    // A const view of the same table, so a caller that keeps the reference sees later
    // setWindowFactory changes. Setting or removing a factory while that caller iterates it
    // invalidates its QHash iterators.
    return factoryTable();
}

void setWindowFactory(const QString &action, WindowFactory factory)
{
    // An empty std::function converts to false, so passing {} removes the entry, and removing an
    // unknown action does nothing. insert replaces any factory already stored under the key, so
    // each action has at most one factory.
    if (factory)
        factoryTable().insert(action, std::move(factory));
    else
        factoryTable().remove(action);
}

QString plainCaption(const QString &menuCaption)
{
    // Works on a copy; the caller's caption is left as it was.
    QString s = menuCaption;
    // Compiled once. It matches only a bracketed '&' plus one character at the very end:
    // "Name(&X)" loses "(&X)", but "A(&X) B" keeps its bracket, and only its '&' is stripped
    // further down, giving "A(X) B".
    static const QRegularExpression accel(QStringLiteral("\\(&.\\)$"));
    s.remove(accel);
    // "&&" stands for a literal ampersand in a menu caption. It is parked as U+0001 so the next
    // step cannot strip it: "A&&B" becomes "A", U+0001, "B", and comes back as "A&B". A caption
    // that already holds U+0001 would also get '&' in its place.
    s.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    // Removes every remaining single '&', which is an accelerator mark: "U&tils" gives "Utils" and
    // "&Utils for All" gives "Utils for All".
    s.remove(QLatin1Char('&'));
    s.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return s;
}

} // namespace zvk::shell
