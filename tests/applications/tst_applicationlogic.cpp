// Rules of the applications subsystem that need no server and no window: member list,
// FID-check outcome, person checks, validation order, the save batch, the register
// statements and the score import steps.
#include "ApplicationV3Logic.h"
#include "RegisterQuery.h"
#include "ScoreImport.h"

#include <QtTest>

using namespace zvk;
using namespace zvk::applications;

namespace {

// Builds a member with the given private number and first name; the last name and birth date are
// fixed, and itemNo keeps its default so the list under test assigns the numbers. The birth date
// equals sampleRecord's, which is why both applicant and member rows in batchAdd show
// '1980-05-17'.
FamilyMember person(const QString &pid, const QString &first = QStringLiteral("ნინო"))
{
    FamilyMember m;
    m.pid = pid;
    m.firstName = first;
    m.lastName = QStringLiteral("ბერიძე");
    m.birthDate = QDate(1980, 5, 17);
    return m;
}

// Renders each row as "itemNo:pid", so one comparison checks order, numbering and content
// together; two added members give "1:11111111111" and "2:22222222222".
QStringList pids(const FamilyMemberList &l)
{
    QStringList out;
    for (const auto &m : l.rows())
        out << QStringLiteral("%1:%2").arg(m.itemNo).arg(m.pid);
    return out;
}

// A first-registration record whose values batchAdd matches literally: docDate becomes
// '2024-03-05', the quote in O'Brien is doubled to N'O''Brien', communicationBits 1 | 32 is
// written as 33, and the two-space communication text is written as NULL.
ApplicationV3Record sampleRecord()
{
    ApplicationV3Record r;
    r.applicationType = FirstRegistration;
    r.fid = QStringLiteral("012345678901");
    r.docDate = QDate(2024, 3, 5);
    r.firstName = QStringLiteral("ნინო");
    r.lastName = QStringLiteral("O'Brien");
    r.birthDate = QDate(1980, 5, 17);
    r.pid = QStringLiteral("01001012345");
    r.familyMemberAnswer = 0;
    r.communicationBits = 1 | 32;
    r.communicationText = QStringLiteral("  ");
    return r;
}

} // namespace

// QtTest runs these private slots in declaration order; each slot ending in _data fills the row
// table that the slot of the same name without the suffix reads with QFETCH.
class TestApplicationLogic : public QObject {
    Q_OBJECT
private slots:
    void memberAddAndDuplicates();
    void memberEdit();
    void memberDeleteRenumbers();
    void applicantRow();
    void fidCheck_data();
    void fidCheck();
    void personCheck_data();
    void personCheck();
    void validationOrder_data();
    void validationOrder();
    void batchAdd();
    void batchEditReplacesMembers();
    void editedStateProblems();
    void batchRefusesNonDigitKeys_data();
    void batchRefusesNonDigitKeys();
    void registerQuery_data();
    void registerQuery();
    void registerDates();
    void scoreLogAndBatches();
    void scoreRenamedAndExtraColumns();
    void scoreEmptySourceAndProcedureOnly();
    void sourceGate();
};

// add takes the candidate, the applicant's private number and a flag; a refused add leaves the
// list as it was, which the final comparison shows.
void TestApplicationLogic::memberAddAndDuplicates()
{
    FamilyMemberList l;
    const QString applicant = QStringLiteral("01001012345");
    QCOMPARE(l.add(person(QStringLiteral("11111111111")), applicant, false), FamilyMemberList::Outcome::Done);
    QCOMPARE(l.add(person(QStringLiteral("22222222222")), applicant, false), FamilyMemberList::Outcome::Done);
    // A private number already in the list is refused as Duplicate and not appended.
    QCOMPARE(l.add(person(QStringLiteral("11111111111")), applicant, false), FamilyMemberList::Outcome::Duplicate);
    // the applicant who answered "no" cannot be added as a member, duplicate or not
    QCOMPARE(l.add(person(applicant), applicant, true), FamilyMemberList::Outcome::ApplicantNotMember);
    // Only the two accepted adds are stored, numbered 1 and 2 in the order they were added.
    QCOMPARE(pids(l), QStringList({"1:11111111111", "2:22222222222"}));
}

// edit addresses rows by zero-based index, so 1 is the second member; a refused edit writes
// nothing to the row.
void TestApplicationLogic::memberEdit()
{
    FamilyMemberList l;
    const QString applicant = QStringLiteral("01001012345");
    l.add(person(QStringLiteral("11111111111")), applicant, false);
    l.add(person(QStringLiteral("22222222222")), applicant, false);
    // its own unchanged number is fine, new names are written
    QCOMPARE(l.edit(1, person(QStringLiteral("22222222222"), QStringLiteral("ანა")), applicant, false),
             FamilyMemberList::Outcome::Done);
    QCOMPARE(l.rows().at(1).firstName, QStringLiteral("ანა"));
    // Giving the second row the first row's number is a Duplicate.
    QCOMPARE(l.edit(1, person(QStringLiteral("11111111111")), applicant, false), FamilyMemberList::Outcome::Duplicate);
    // With the flag set, the applicant's own number is refused on edit just as on add.
    QCOMPARE(l.edit(0, person(applicant), applicant, true), FamilyMemberList::Outcome::ApplicantNotMember);
    // Index 5 is past the two rows, so NoRow comes back and the list is not touched.
    QCOMPARE(l.edit(5, person(QStringLiteral("33333333333")), applicant, false), FamilyMemberList::Outcome::NoRow);
    // The refused edits changed nothing, and the accepted one kept its number and position.
    QCOMPARE(pids(l), QStringList({"1:11111111111", "2:22222222222"}));
}

// remove takes a zero-based index and renumbers the remaining rows so item numbers stay
// consecutive from 1.
void TestApplicationLogic::memberDeleteRenumbers()
{
    FamilyMemberList l;
    // An empty applicant number with the flag off puts no applicant restriction on these adds.
    for (const char *p : {"11111111111", "22222222222", "33333333333"})
        l.add(person(QLatin1String(p)), QString(), false);
    QCOMPARE(l.remove(1), FamilyMemberList::Outcome::Done);
    // Removing the middle row moves the third member up: its item number drops from 3 to 2.
    QCOMPARE(pids(l), QStringList({"1:11111111111", "2:33333333333"}));
    // Index 7 is beyond the two rows left, so NoRow comes back and the list is kept.
    QCOMPARE(l.remove(7), FamilyMemberList::Outcome::NoRow);
}

// setApplicantMembership takes the answer to the membership question and the applicant: 0 appends
// the applicant as the last member, 1 takes that row out. canEditRow takes a row index, the
// applicant's number and the answer, and refuses the applicant's own row and indices past the end.
void TestApplicationLogic::applicantRow()
{
    FamilyMemberList l;
    const FamilyMember applicant = person(QStringLiteral("01001012345"));
    l.add(person(QStringLiteral("11111111111")), applicant.pid, false);
    // Answer 0 appends the applicant after the existing member, as item 2.
    l.setApplicantMembership(0, applicant);
    l.setApplicantMembership(0, applicant);               // once only
    QCOMPARE(pids(l), QStringList({"1:11111111111", "2:01001012345"}));
    // Row 0 is an ordinary member and stays editable.
    QVERIFY(l.canEditRow(0, applicant.pid, 0));
    QVERIFY(!l.canEditRow(1, applicant.pid, 0));           // the applicant's own row
    QVERIFY(!l.canEditRow(2, applicant.pid, 0));           // no such row
    l.setApplicantMembership(1, applicant);               // "no" removes it again
    QCOMPARE(pids(l), QStringList({"1:11111111111"}));
    // with no private number typed the question changes nothing
    FamilyMember none = applicant;
    none.pid = kEmptyPid;
    l.setApplicantMembership(0, none);
    // Answer 0 with kEmptyPid appends nothing, so the list keeps its single member.
    QCOMPARE(l.size(), 1);
}

void TestApplicationLogic::fidCheck_data()
{
    // Each data row lists the eleven counts in the order of the names in the comment, which
    // fidCheck turns into result columns of the same names; the outcome is stored as int so the
    // enum is compared by value.
    QTest::addColumn<QList<qint64>>("cols"); // APP_1_ARC APP_2 APP_2_ARC APP_2_X APP_2_ARC_X APP_3 APP_3_ARC APP_3_X APP_3_ARC_X FORM3 PREV_APP_CLOSED
    QTest::addColumn<int>("outcome");
    using L = QList<qint64>;
    // With PREV_APP_CLOSED set and every other count zero there is no earlier application, so only
    // a first registration is offered.
    QTest::newRow("nothing earlier") << L{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1} << int(FidCheckOutcome::FirstOnly);
    QTest::newRow("archived first registration") << L{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1} << int(FidCheckOutcome::RepeatOrCancel);
    // Any nonzero count counts: APP_3_ARC of 2 gives the same outcome as 1 would.
    QTest::newRow("archived assessment") << L{0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 1} << int(FidCheckOutcome::RepeatOrCancel);
    // The same archived first registration with PREV_APP_CLOSED 0 becomes PreviousOpen, so the
    // open test overrides RepeatOrCancel.
    QTest::newRow("previous open") << L{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0} << int(FidCheckOutcome::PreviousOpen);
    // Cancellation counts next to the archived registration outrank RepeatOrCancel.
    QTest::newRow("cancellation done") << L{1, 0, 1, 0, 1, 0, 0, 0, 0, 0, 1} << int(FidCheckOutcome::Cancelled);
    // FORM3 set while PREV_APP_CLOSED is 0 still gives Cancelled, so the form 3 test comes before
    // the open-application test.
    QTest::newRow("form 3 before open test") << L{0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0} << int(FidCheckOutcome::Cancelled);
    QTest::newRow("assessment cancelled") << L{0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1} << int(FidCheckOutcome::Cancelled);
    QTest::newRow("archived assessment cancelled") << L{0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1} << int(FidCheckOutcome::Cancelled);
    // APP_2_X alone, with no first registration counted, is already enough for Cancelled.
    QTest::newRow("authorised cancellation") << L{0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1} << int(FidCheckOutcome::Cancelled);
}

// Builds a one-row result of Int columns named as in the data rows and passes it through
// FidCheckColumns::fromResult, the same path TestApplicationServer::check takes with the
// procedure's real result.
void TestApplicationLogic::fidCheck()
{
    QFETCH(QList<qint64>, cols);
    QFETCH(int, outcome);
    ResultSet rs;
    const QStringList names = {"APP_1_ARC", "APP_2", "APP_2_ARC", "APP_2_X", "APP_2_ARC_X", "APP_3",
                               "APP_3_ARC", "APP_3_X", "APP_3_ARC_X", "FORM3", "PREV_APP_CLOSED"};
    QList<QVariant> row;
    for (int i = 0; i < names.size(); ++i) {
        rs.columns.append(Column{names.at(i), ValueType::Int});
        row.append(cols.at(i));
    }
    rs.rows.append(row);
    const FidCheckOutcome o = evaluateFidCheck(FidCheckColumns::fromResult(rs));
    QCOMPARE(int(o), outcome);
    // Only FirstOnly and RepeatOrCancel come with an empty message; every other outcome has a text
    // to show.
    QCOMPARE(fidCheckMessage(o).isEmpty(),
             o == FidCheckOutcome::FirstOnly || o == FidCheckOutcome::RepeatOrCancel);
}

void TestApplicationLogic::personCheck_data()
{
    // The same fixed date is passed as today in personCheck, so adult lies exactly kAdultAgeDays
    // days before the check date.
    const QDate today(2024, 6, 10);
    QTest::addColumn<bool>("found");
    QTest::addColumn<QDate>("registryBirth");
    QTest::addColumn<QDate>("typedBirth");
    QTest::addColumn<bool>("dead");
    QTest::addColumn<bool>("ageRule");
    QTest::addColumn<int>("outcome");
    const QDate adult = today.addDays(-kAdultAgeDays);
    // Born exactly kAdultAgeDays days before the check date passes and one day later is a Minor,
    // so the limit is inclusive.
    QTest::newRow("exactly 6205 days passes") << true << adult << adult << false << true << int(PersonCheckOutcome::Ok);
    QTest::newRow("one day younger is a minor") << true << adult.addDays(1) << adult.addDays(1) << false << true << int(PersonCheckOutcome::Minor);
    // With ageRule false the same one-day-short birth date is Ok, so the minor test runs only when
    // the caller asks for it.
    QTest::newRow("member check has no age rule") << true << adult.addDays(1) << adult.addDays(1) << false << false << int(PersonCheckOutcome::Ok);
    QTest::newRow("birth date one day off") << true << QDate(1980, 5, 17) << QDate(1980, 5, 18) << false << true << int(PersonCheckOutcome::BirthDateMismatch);
    // A person who is dead and whose birth date differs reports BirthDateMismatch, so the date
    // comparison comes before the death test.
    QTest::newRow("mismatch before death") << true << QDate(1950, 1, 1) << QDate(1951, 1, 1) << true << true << int(PersonCheckOutcome::BirthDateMismatch);
    // A dead person with a matching date is reported as Dead with or without the age rule.
    QTest::newRow("deceased") << true << QDate(1950, 1, 1) << QDate(1950, 1, 1) << true << true << int(PersonCheckOutcome::Dead);
    QTest::newRow("deceased member") << true << QDate(1950, 1, 1) << QDate(1950, 1, 1) << true << false << int(PersonCheckOutcome::Dead);
    // No registry answer, or an answer without a valid birth date, ends as LookupFailed before any
    // other test.
    QTest::newRow("no person") << false << QDate() << QDate(1950, 1, 1) << false << true << int(PersonCheckOutcome::LookupFailed);
    QTest::newRow("person without birth date") << true << QDate() << QDate(1950, 1, 1) << false << true << int(PersonCheckOutcome::LookupFailed);
}

// A registry answer is built only when found is true; otherwise the optional stays empty, which is
// the no-person case.
void TestApplicationLogic::personCheck()
{
    QFETCH(bool, found);
    QFETCH(QDate, registryBirth);
    QFETCH(QDate, typedBirth);
    QFETCH(bool, dead);
    QFETCH(bool, ageRule);
    QFETCH(int, outcome);
    std::optional<PersonAnswer> a;
    if (found)
        a = PersonAnswer{registryBirth, dead, QStringLiteral("ნინო"), QStringLiteral("ბერიძე")};
    // The check date must equal the today of personCheck_data, or the boundary rows move by the
    // difference.
    const PersonCheckOutcome o = evaluatePersonCheck(a, typedBirth, QDate(2024, 6, 10), ageRule);
    QCOMPARE(int(o), outcome);
    // Only Ok comes without a message.
    QCOMPARE(personCheckMessage(o).isEmpty(), o == PersonCheckOutcome::Ok);
}

// step is the number of the failing rule, 0 when all pass, and focus is the widget to move to;
// several rows carry more than one fault and only the first is reported, so the rows fix the order
// in which the rules are tried.
void TestApplicationLogic::validationOrder_data()
{
    QTest::addColumn<QString>("dateText");
    QTest::addColumn<bool>("dateValid");
    QTest::addColumn<QString>("fid");
    QTest::addColumn<QString>("pid");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("members");
    QTest::addColumn<int>("comm");
    QTest::addColumn<int>("rereg");
    QTest::addColumn<QString>("reregText");
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("focus");
    const QString d = QStringLiteral("05/03/2024"), f = QStringLiteral("012345678901"), p = QStringLiteral("01001012345");
    // The masked blank date with every other field also empty fails at step 1, before FID and PID.
    QTest::newRow("all wrong: date first") << "  /  /    " << false << kEmptyFid << kEmptyPid << 0 << 0 << 0 << 0 << "" << 1 << "edOpDate";
    // A date text that is no real date (31 February) is step 1 even when the rest is complete.
    QTest::newRow("unreadable date") << "31/02/2024" << false << f << p << 0 << 1 << 1 << 0 << "" << 1 << "edOpDate";
    // A blank FID is reported before the empty PID.
    QTest::newRow("fid before pid") << d << true << "  " << kEmptyPid << 0 << 0 << 0 << 0 << "" << 2 << "dmeFID";
    QTest::newRow("pid") << d << true << f << kEmptyPid << 0 << 0 << 0 << 0 << "" << 3 << "dmePID";
    // An empty date text is a separate rule from an unreadable one: it comes at step 4, after FID
    // and PID, although dateValid is false here too.
    QTest::newRow("empty date text") << "" << false << f << p << 0 << 0 << 0 << 0 << "" << 4 << "edOpDate";
    QTest::newRow("first registration needs members") << d << true << f << p << 0 << 0 << 0 << 0 << "" << 5 << "btAdd";
    // An assessment (type 2) without members fails at step 5 although communication and reason are
    // set, so members are checked before both.
    QTest::newRow("assessment needs members") << d << true << f << p << 2 << 0 << 1 << 1 << "" << 5 << "btAdd";
    QTest::newRow("communication") << d << true << f << p << 0 << 2 << 0 << 0 << "" << 6 << "cbCommunication1";
    // Type 2 with members and communication but no reason bit stops at step 7.
    QTest::newRow("assessment needs a reason") << d << true << f << p << 2 << 2 << 4 << 0 << "" << 7 << "cbMizezi1";
    // Bit 64 next to bit 1 needs a comment, and three spaces count as none.
    QTest::newRow("reason 7 needs its comment") << d << true << f << p << 2 << 2 << 4 << (1 | 64) << "   " << 8 << "edMizeziComment";
    // Type 1 with no members and no reason passes, so steps 5 and 7 do not apply to it.
    QTest::newRow("cancellation needs no members or reason") << d << true << f << p << 1 << 0 << 2 << 0 << "" << 0 << "";
    // Bit 64 with a nonblank comment passes the last rule.
    QTest::newRow("complete assessment") << d << true << f << p << 2 << 3 << 1 << 64 << "სხვა" << 0 << "";
}

// validate returns an empty optional when every rule passes; the comparison maps that to step 0.
void TestApplicationLogic::validationOrder()
{
    QFETCH(QString, dateText);
    QFETCH(bool, dateValid);
    QFETCH(QString, fid);
    QFETCH(QString, pid);
    QFETCH(int, type);
    QFETCH(int, members);
    QFETCH(int, comm);
    QFETCH(int, rereg);
    QFETCH(QString, reregText);
    QFETCH(int, step);
    QFETCH(QString, focus);
    ValidationInput in{dateText, dateValid, fid, pid, type, members, comm, rereg, reregText};
    const auto failure = validate(in);
    QCOMPARE(failure ? failure->step : 0, step);
    if (failure) {
        QCOMPARE(failure->focus, focus);
        // Only the date failure, step 1, asks for a message window; later steps leave it false.
        QCOMPARE(failure->messageWindow, step == 1);
        QVERIFY(!failure->message.isEmpty());
    }
}

// The last two arguments of buildSaveBatch appear as region 5 in the values and as 268, the final
// value of the application insert.
void TestApplicationLogic::batchAdd()
{
    ApplicationV3Record r = sampleRecord();
    // Statement text inside a field value; the batch must keep it as data.
    r.address = QStringLiteral("x'); DROP TABLE USERS; --");
    QList<FamilyMember> members = {person(QStringLiteral("22222222222")), person(QStringLiteral("01001012345"))};
    members[0].itemNo = 7; // numbering follows list order, not the stored ITEM_NO
    const QString b = buildSaveBatch(FormMode::Add, -1, r, members, 5, 268);
    // The batch declares @new_id first so the member inserts can refer to the new application's
    // id.
    QVERIFY(b.startsWith(QStringLiteral("DECLARE @new_id int; ")));
    QVERIFY(b.contains(QStringLiteral("INSERT INTO APPLICATIONS_V3 (ROW_VERSION, REC_STATE, APPLICATION_TYPE, FID,")));
    // The values begin with 0, 0 and the type, then the FID and date as plain literals, region 5,
    // and N-prefixed Unicode literals for the names with each quote doubled.
    QVERIFY(b.contains(QStringLiteral("VALUES (0, 0, 0, '012345678901', '2024-03-05', 5, N'ნინო', N'O''Brien', '1980-05-17', '01001012345',  NULL , 1, ")));
    QVERIFY(b.contains(QStringLiteral("N'x''); DROP TABLE USERS; --'")));   // stays inside its literal
    QVERIFY(b.contains(QStringLiteral(" 33,  NULL , 0,  NULL , 268); ")));  // blank comment -> NULL
    // @@identity is read right after the application insert, before any member insert runs.
    QVERIFY(b.contains(QStringLiteral(" SET @new_id = @@identity; ")));
    // Member item numbers follow list position, 1 and 2, whatever itemNo holds.
    QVERIFY(b.contains(QStringLiteral("VALUES (@new_id, 1, N'ნინო', N'ბერიძე', '1980-05-17', '22222222222');")));
    QVERIFY(b.contains(QStringLiteral("VALUES (@new_id, 2, N'ნინო', N'ბერიძე', '1980-05-17', '01001012345');")));
    // A new application has no old members, so Add mode emits no delete.
    QVERIFY(!b.contains(QStringLiteral("delete APPLICATIONS_V3_FAMILY_MEMBERS")));
    // View mode has no batch; buildSaveBatch throws BatchError instead of returning text.
    QVERIFY_THROWS_EXCEPTION(BatchError, buildSaveBatch(FormMode::View, 1, r, members, 5, 268));
}

// Edit takes the existing REC_ID 42 and rewrites the application row and all its members in one
// batch.
void TestApplicationLogic::batchEditReplacesMembers()
{
    const QString b = buildSaveBatch(FormMode::Edit, 42, sampleRecord(), {person(QStringLiteral("22222222222"))}, 5, 268);
    // The update writes the document date, region and names from the record.
    QVERIFY(b.contains(QStringLiteral("UPDATE APPLICATIONS_V3 SET DOC_DATE = '2024-03-05', REGION_ID = 5, FIRST_NAME = N'ნინო'")));
    // only while the application is still open, so an authorised or deleted one takes nothing
    QVERIFY(b.contains(QStringLiteral(" WHERE REC_ID = 42 AND REC_STATE = 0; ")));
    QVERIFY(!b.contains(QStringLiteral("APPLICATION_TYPE"))); // type and FID are not written back
    QVERIFY(!b.contains(QStringLiteral("FID =")));
    // The member delete and inserts key on @new_id, not on 42, and @new_id is taken only from a
    // row whose REC_STATE is 0; when no open row matches, none of them reaches REC_ID 42, and the
    // server test shows that such a batch then fails.
    const int del = b.indexOf(QStringLiteral("delete APPLICATIONS_V3_FAMILY_MEMBERS where REC_ID = @new_id; "));
    const int set = b.indexOf(QStringLiteral(" SELECT @new_id = REC_ID FROM APPLICATIONS_V3 WHERE REC_ID = 42 AND REC_STATE = 0; "));
    const int ins = b.indexOf(QStringLiteral("INSERT INTO APPLICATIONS_V3_FAMILY_MEMBERS"));
    // set > 0 also shows the SELECT was found and is not the batch's first statement; the delete
    // follows it and the inserts follow the delete.
    QVERIFY(set > 0 && del > set && ins > del);
}

void TestApplicationLogic::editedStateProblems()
{
    // editedStateProblem reads the REC_STATE found on reload: 0 means still open and gives no
    // message, 100 gives the authorised text, and no value, as for a row that no longer exists,
    // gives the deleted text.
    QVERIFY(!editedStateProblem(qint64(0)));
    const auto authorised = editedStateProblem(qint64(100));
    const auto deleted = editedStateProblem(std::nullopt);
    QVERIFY(authorised && deleted);
    QVERIFY(authorised->contains(QStringLiteral("ავტორიზებულია")));
    QVERIFY(deleted->contains(QStringLiteral("წაშლილია")));
}

void TestApplicationLogic::batchRefusesNonDigitKeys_data()
{
    QTest::addColumn<QString>("fid");
    QTest::addColumn<QString>("pid");
    QTest::addColumn<QString>("memberPid");
    QTest::newRow("fid with a quote") << "01234567890'" << "01001012345" << "22222222222";
    // Four digits are refused too, so length is checked as well as the characters.
    QTest::newRow("short fid") << "1234" << "01001012345" << "22222222222";
    QTest::newRow("pid with letters") << "012345678901" << "0100101234a" << "22222222222";
    // Each row spoils one key while the others stay valid; the member's private number is checked
    // like the applicant's.
    QTest::newRow("member pid") << "012345678901" << "01001012345" << "2222' OR 1=1";
}

void TestApplicationLogic::batchRefusesNonDigitKeys()
{
    QFETCH(QString, fid);
    QFETCH(QString, pid);
    QFETCH(QString, memberPid);
    ApplicationV3Record r = sampleRecord();
    r.fid = fid;
    r.pid = pid;
    // A bad key throws BatchError, so no batch text exists to send.
    QVERIFY_THROWS_EXCEPTION(BatchError, buildSaveBatch(FormMode::Add, -1, r, {person(memberPid)}, 5, 268));
}

void TestApplicationLogic::registerQuery_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("fid");
    QTest::addColumn<QString>("pid");
    QTest::addColumn<int>("used");
    QTest::addColumn<QString>("fragment");
    const int A = int(RegisterKind::Applications), R = int(RegisterKind::ApplicationsArchive), D = int(RegisterKind::Declarations);
    // fragment is SQL the statement must contain and used is the filter buildRegisterQuery
    // reports; with both keys given only the FID filter is used, bound as :FID.
    QTest::newRow("fid wins over pid") << A << "012345678901" << "01001012345" << int(FilterUsed::Fid) << "AND (P.FID = :FID)";
    // The private-number filter is a subquery on the members table tied to P.REC_ID.
    QTest::newRow("pid over regions") << A << "000000000000" << "01001012345" << int(FilterUsed::Pid) << "FROM dbo.APPLICATIONS_V3_FAMILY_MEMBERS F (NOLOCK) WHERE F.REC_ID = P.REC_ID AND F.PID = :PID";
    // Without a key the checked regions are written into an IN list.
    QTest::newRow("regions") << A << "000000000000" << "00000000000" << int(FilterUsed::Regions) << "AND (P.REGION_ID IN (-1,3,301) )";
    // The archive kind reads the _ARC member table.
    QTest::newRow("archive members") << R << "" << "01001012345" << int(FilterUsed::Pid) << "FROM dbo.APPLICATIONS_V3_FAMILY_MEMBERS_ARC F";
    // The archive kind also reads the _ARC application table.
    QTest::newRow("archive table") << R << "" << "" << int(FilterUsed::Regions) << "FROM dbo.APPLICATIONS_V3_ARC P (NOLOCK)";
    // Declarations match PID against their own members table.
    QTest::newRow("declaration's own members") << D << "" << "01001012345" << int(FilterUsed::Pid) << "FROM dbo.DECLARATIONS_V3_FAMILY_MEMBERS F (NOLOCK) WHERE F.REC_ID = P.REC_ID";
}

// Runs every row with the same region list and date range and a fixed today of 2024-06-01.
void TestApplicationLogic::registerQuery()
{
    QFETCH(int, kind);
    QFETCH(QString, fid);
    QFETCH(QString, pid);
    QFETCH(int, used);
    QFETCH(QString, fragment);
    RegisterFilter f{fid, pid, QStringLiteral(" (-1,3,301) "), QDate(2024, 1, 1), QDate(2024, 2, 1)};
    const RegisterQuery q = buildRegisterQuery(RegisterKind(kind), f, QDate(2024, 6, 1));
    QCOMPARE(int(q.used), used);
    QVERIFY2(q.sql.contains(fragment), qPrintable(q.sql));
    // Every kind joins USERS on the owner.
    QVERIFY(q.sql.contains(QStringLiteral("INNER JOIN USERS U (NOLOCK) ON P.OWNER = U.USER_ID")));
    // Neither key value appears in the text; both travel as parameters.
    QVERIFY(!q.sql.contains(QStringLiteral("01001012345")) && !q.sql.contains(QStringLiteral("012345678901")));
    // The region filter leaves two parameters; a FID or PID filter adds one more.
    QCOMPARE(q.params.size(), used == int(FilterUsed::Regions) ? 2 : 3);
    // The declaration statement names no table containing APPLICATIONS.
    if (kind == int(RegisterKind::Declarations))
        QVERIFY(!q.sql.contains(QStringLiteral("APPLICATIONS")));
}

void TestApplicationLogic::registerDates()
{
    const QDate today(2024, 6, 1);
    // correctedDateFrom replaces a from-date later than today with today and keeps an earlier one.
    QCOMPARE(correctedDateFrom(QDate(2024, 7, 1), today), today);
    QCOMPARE(correctedDateFrom(QDate(2024, 5, 1), today), QDate(2024, 5, 1));
    // correctedDateTo replaces an invalid to-date, or one before 2006-07-01, with tomorrow;
    // 2006-06-30 is replaced and 2006-07-01 kept.
    QCOMPARE(correctedDateTo(QDate(), today), today.addDays(1));
    QCOMPARE(correctedDateTo(QDate(2006, 6, 30), today), today.addDays(1));
    QCOMPARE(correctedDateTo(QDate(2006, 7, 1), today), QDate(2006, 7, 1));
    // only integers of the region list reach the statement
    QCOMPARE(sanitizedCheckedIn(QStringLiteral(" (-1,3); DROP TABLE X --,301) ")), QStringLiteral(" (-1,3,301) "));
    // An empty list becomes " (-1) ", so the IN clause is never empty.
    QCOMPARE(sanitizedCheckedIn(QString()), QStringLiteral(" (-1) "));
}

namespace {
// Records one statement handed to the importer's executor, with its parameters, in call order.
struct Call {
    QString text;
    ParamList params;
};
// Builds a source table: SCORE columns are Float, the rest Text; column 0 holds the row index plus
// 1 padded to 12 digits (row 0 gives "000000000001") and the other columns hold the row index as a
// double.
outside::OutsideTable table(const QStringList &cols, int rows)
{
    outside::OutsideTable t;
    for (const QString &c : cols)
        t.columns.append(Column{c, c == QLatin1String("SCORE") ? ValueType::Float : ValueType::Text});
    for (int r = 0; r < rows; ++r) {
        QList<QVariant> row;
        for (int c = 0; c < cols.size(); ++c)
            row.append(c == 0 ? QVariant(QStringLiteral("%1").arg(r + 1, 12, 10, QLatin1Char('0')))
                              : QVariant(double(r)));
        t.rows.append(row);
    }
    return t;
}
} // namespace

void TestApplicationLogic::scoreLogAndBatches()
{
    QList<Call> calls;
    // ScoreImporter takes an executor callback and a rows-per-call limit, here 2, and reports
    // through the log, progress and clock hooks set below.
    ScoreImporter imp([&](const QString &t, const ParamList &p) { calls.append({t, p}); }, 2);
    QStringList log;
    QList<int> progress;
    imp.log = [&](const QString &l) { log << l; };
    imp.progress = [&](int v, int) { progress << v; };
    // A fixed clock makes the timestamps in the log predictable.
    imp.clock = [] { return QDateTime(QDate(2024, 3, 5), QTime(9, 7, 30)); };
    const outside::OutsideTable src = table({"FID"}, 3);
    // run returns the number of source rows, here 3.
    QCOMPARE(imp.run(scoreStep(QStringLiteral("btBadFids")), &src), 3);
    // Each row gets a line with the time, its count right-aligned in eight places and the FID;
    // this step then writes a second block whose closing line is spelled END.
    QCOMPARE(log, QStringList({">>>>>> Begin CONTROL_FID_BAD",
                               "2024/03/05 09:07:30<       1>  Add FID:[000000000001]",
                               "2024/03/05 09:07:30<       2>  Add FID:[000000000002]",
                               "2024/03/05 09:07:30<       3>  Add FID:[000000000003]",
                               ">>>>>> End CONTROL_FID_BAD", "", ">>>>>> Begin CONTROL_FID_BAD part 2", "",
                               ">>>>>> END CONTROL_FID_BAD part 2", ""}));
    // delete, two insert calls (2 rows + 1 row), the procedure
    QCOMPARE(calls.size(), 4);
    // A staging step begins by emptying its staging table.
    QCOMPARE(calls[0].text, QStringLiteral("DELETE [CONTROL_FIDS_BAD]"));
    QCOMPARE(calls[1].params.size(), 2);
    // Each parameter is named after its column with __r and the row number, so the call binding
    // rows 1 and 2 holds [FID__r1] and [FID__r2].
    QCOMPARE(calls[1].params[1].name, QStringLiteral("[FID__r2]"));
    QCOMPARE(calls[1].params[1].value.toString(), QStringLiteral("000000000002"));
    // The first insert call holds one INSERT per row, two here.
    QCOMPARE(calls[1].text.count(QStringLiteral("INSERT INTO [CONTROL_FIDS_BAD]([FID]) VALUES(:[FID__r")), 2);
    QCOMPARE(calls[2].params.size(), 1);
    QCOMPARE(calls[3].text, QStringLiteral("exec PR_FILL_BAD_FIDS"));
    // Progress is reported at 0 and after each insert call with the rows sent so far: 2, then 3.
    QCOMPARE(progress, QList<int>({0, 2, 3}));

    // a call never carries more parameters than SQL Server accepts
    calls.clear();
    // 5000 rows per call is more than the parameter limit allows with three columns.
    ScoreImporter big([&](const QString &t, const ParamList &p) { calls.append({t, p}); }, 5000);
    const outside::OutsideTable wide = table({"FID", "SCORE", "CUT_DATE"}, 700);
    big.run(scoreStep(QStringLiteral("btCalculate1")), &wide);
    // The 700 rows are cut into 666 (1998 parameters) and 34.
    QCOMPARE(calls.size(), 4); // delete, 666 rows, 34 rows, procedure
    QCOMPARE(calls[1].params.size(), 666 * 3);
    QVERIFY(calls[1].params.size() <= kMaxParamsPerCall);
    QCOMPARE(calls[2].params.size(), 34 * 3);
}

// One row with a renamed column and a missing one still binds one parameter per column of the
// step.
void TestApplicationLogic::scoreRenamedAndExtraColumns()
{
    QList<Call> calls;
    ScoreImporter imp([&](const QString &t, const ParamList &p) { calls.append({t, p}); }, 100);
    // "CUT DATE" feeds [CUT_DATE]; a missing column stays NULL
    outside::OutsideTable src = table({"FID", "CUT DATE"}, 1);
    // The date cell is given a Date type so the parameter can be checked to keep it.
    src.columns[1].type = ValueType::Date;
    src.rows[0][1] = QDate(2024, 1, 31);
    imp.run(scoreStep(QStringLiteral("btCalculate1")), &src);
    QCOMPARE(calls.size(), 3);
    const ParamList &p = calls[1].params;
    QCOMPARE(p.size(), 3);
    // The third parameter is CUT_DATE for row 1, fed from "CUT DATE".
    QCOMPARE(p[2].name, QStringLiteral("[CUT_DATE__r1]"));
    QCOMPARE(p[2].type, ValueType::Date);
    QCOMPARE(p[2].value.toDate(), QDate(2024, 1, 31));
    // SCORE has no source column, so its parameter is bound with a Null type rather than left out.
    QCOMPARE(p[1].type, ValueType::Null); // SCORE not in the source

    // an extra column stops the step after the staging table was emptied; no procedure runs
    calls.clear();
    QStringList log;
    imp.log = [&](const QString &l) { log << l; };
    const outside::OutsideTable extra = table({"FID", "SCORE", "CUT_DATE", "NOTE"}, 2);
    // NOTE is no column of this step, so run throws std::runtime_error.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, imp.run(scoreStep(QStringLiteral("btRecalculateMain")), &extra));
    // Only the DELETE of the staging table ran before the throw.
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls[0].text, QStringLiteral("DELETE [QUZO_SCORE]"));
    // The log stops after the opening line.
    QCOMPARE(log, QStringList({">>>>>> Begin RE_CALCULATE part 1"}));
}

void TestApplicationLogic::scoreEmptySourceAndProcedureOnly()
{
    QList<Call> calls;
    // Built with the executor alone.
    ScoreImporter imp([&](const QString &t, const ParamList &p) { calls.append({t, p}); });
    QStringList log;
    imp.log = [&](const QString &l) { log << l; };
    const outside::OutsideTable empty = table({"FID", "SCORE", "CUT_DATE"}, 0);
    // With no rows run returns 0 and sends no insert, but the procedure still runs.
    QCOMPARE(imp.run(scoreStep(QStringLiteral("btCalculate1")), &empty), 0);
    QCOMPARE(calls.size(), 2); // the delete and the procedure, no insert
    QCOMPARE(calls[1].text, QStringLiteral("exec PR_CALCULATE_NORMAL_V3"));

    calls.clear();
    log.clear();
    // btSoialsPRN takes no source: run gets nullptr, and only the procedure is executed.
    QCOMPARE(imp.run(scoreStep(QStringLiteral("btSoialsPRN")), nullptr), 0);
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls[0].text, QStringLiteral("exec [FILL_SOCIALS_PRN_ALT_ZEKO_201506]"));
    // The procedure-only step logs an opening line, a closing line and a blank line.
    QCOMPARE(log, QStringList({">>>>>> Begin SOCIALS_PRN", ">>>>>> END SOCIALS_PRN", ""}));

    // the steps without a procedure and their closing lines
    calls.clear();
    log.clear();
    const outside::OutsideTable fids = table({"FID"}, 0);
    // btDanishvnebi with an empty FID table makes one call and no procedure call, and logs a
    // closing line whose name lacks the parentheses of its opening line.
    imp.run(scoreStep(QStringLiteral("btDanishvnebi")), &fids);
    QCOMPARE(calls.size(), 1);
    QCOMPARE(log, QStringList({">>>>>> Begin (ავტოდანიშვნები)", ">>>>>> End ავტოდანიშვნები", ""}));
    // A step's closing lines are in its after list; the last line of btRecalculateMain's is pinned
    // exactly as written.
    QCOMPARE(scoreStep(QStringLiteral("btRecalculateMain")).after.last(), QStringLiteral(">>>>>> END CRE_ALCULATE part 2"));
}

// SourceGate accepts only a nonempty source that differs from the last one accepted; current
// returns that last one.
void TestApplicationLogic::sourceGate()
{
    SourceGate g;
    QVERIFY(!g.accept(QString()));                           // cancelled
    QVERIFY(g.accept(QStringLiteral("csv:/a.csv")));
    QVERIFY(!g.accept(QStringLiteral("csv:/a.csv")));        // the same source again
    QVERIFY(g.accept(QStringLiteral("csv:/b.csv")));
    QCOMPARE(g.current(), QStringLiteral("csv:/b.csv"));
}

// Runs the tests without a graphical application object.
QTEST_GUILESS_MAIN(TestApplicationLogic)
#include "tst_applicationlogic.moc"
