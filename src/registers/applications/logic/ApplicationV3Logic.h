#pragma once
// The rules of the application V3 editor without any widget: the record and its member
// list, the outcome of the FID check, the applicant and member checks against the civil
// registry, the validations in their fixed order, and the one-batch save statement.

#include "Values.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

namespace zvk::applications {

// ---- texts the editor shows ------------------------------------------------------------
namespace msg {
inline const QString FidCancelled = QStringLiteral("ამ FID-ზე რეგისტრაციაა გაუქმებული!");
inline const QString PreviousNotActed = QStringLiteral("განაცხადის შეყვანა შეუძლებელია (წინა განაცხადი არაა რეაგირებული)!");
inline const QString PersonNotFound = QStringLiteral("პიროვნება არ მოიძებნა სამოქალაქო რეესტრში!");
inline const QString PersonDead = QStringLiteral("პიროვნება გარდაცვლილია!");
inline const QString PersonMinor = QStringLiteral("პიროვნება არასრულწლოვანია!");
inline const QString SearchError = QStringLiteral("შეცდომა ძებნის მოთხოვნისას!");
inline const QString NotFamilyMember = QStringLiteral("პიროვნება არ არის ოჯახის წევრი!");
inline const QString AlreadyInFamily = QStringLiteral("პიროვნება უყვე არის ოჯახის შემადგენლობაში!");
inline const QString AreYouSure = QStringLiteral("Are You Sure?");
// validations (the first is legacy-encoded and goes to the message window)
inline const QString SpecifyFillingDateLegacy = QStringLiteral("ÌÉÖÈÉÈÄÈ ÛÄÅÓÄÁÉÓ ÈÀÒÉÙÉ!");
inline const QString EnterFid = QStringLiteral("შეიყვანეთ ოჯახის საიდენტიფიკაციო ნომერი!");
inline const QString EnterPid = QStringLiteral("შეიყვანეთ პირადი ნომერი!");
inline const QString SpecifyFillingDate = QStringLiteral("მიუთითეთ შევსების თარიღი!");
inline const QString AddMembers = QStringLiteral("დაამატეთ ოჯახის წევრები!");
inline const QString SpecifyCommunication = QStringLiteral("მიუთითეთ ოჯახის წევრთან კომუნიკაციის შესაძლებლობა!");
inline const QString MarkReason = QStringLiteral("მონიშნეთ განმეორებითი შეფასების მიზეზი!");
} // namespace msg

inline const QString kEmptyFid = QStringLiteral("000000000000");
inline const QString kEmptyPid = QStringLiteral("00000000000");
/// An applicant must be at least this many days old (17 years of 365 days).
constexpr int kAdultAgeDays = 6205;

/// True when a FID / private number input holds no value (blank, or its all-zero empty form).
bool isEmptyFid(const QString &value);
bool isEmptyPid(const QString &value);
/// Exactly `length` ASCII digits.
bool isDigits(const QString &text, int length);

enum class FormMode { Add = 0, Edit = 1, View = 2 };

/// Application types (index of the type group).
enum AppType { FirstRegistration = 0, Cancellation = 1, RepeatedAssessment = 2 };

// ---- member list -------------------------------------------------------------------------

struct FamilyMember {
    int itemNo = 0;
    QString pid;
    QString firstName;
    QString lastName;
    QDate birthDate;
    int personState = 0;        ///< archive only
    QString personStateText;    ///< archive only
};

/// The in-memory member list with its rules.  The applicant's own row is managed only through
/// the family-member question (setApplicantMembership).
class FamilyMemberList {
public:
    enum class Outcome { Done, Duplicate, ApplicantNotMember, NoRow };

    const QList<FamilyMember> &rows() const { return m_rows; }
    int size() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    void setRows(const QList<FamilyMember> &rows) { m_rows = rows; }
    void clear() { m_rows.clear(); }

    /// Index of the first row with that private number, -1 when none.
    int indexOfPid(const QString &pid) const;

    /// Appends a member unless its private number is listed already or it is the applicant
    /// who answered "no".  `applicantAnsweredNo`: the applicant's answer is "not a member".
    Outcome add(const FamilyMember &m, const QString &applicantPid, bool applicantAnsweredNo);
    /// Replaces row `row` (keeping its ITEM_NO) unless another row has the new private number
    /// or it is the applicant who answered "no".  The row's own unchanged number is allowed.
    Outcome edit(int row, const FamilyMember &m, const QString &applicantPid, bool applicantAnsweredNo);
    Outcome remove(int row);
    /// ITEM_NO := 1, 2, 3... in list order.
    void renumber();

    /// The family-member question was left: "yes" adds the applicant once (next ITEM_NO),
    /// "no" removes every row with the applicant's number.  answer: 0 yes, 1 no, -1 none.
    void setApplicantMembership(int answer, const FamilyMember &applicant);

    /// Whether row `row` may be edited (and so deleted) in the grid: any existing row except
    /// the applicant's own row while the applicant answered "yes".
    bool canEditRow(int row, const QString &applicantPid, int answer) const;

private:
    QList<FamilyMember> m_rows;
};

// ---- FID check ---------------------------------------------------------------------------

/// The eleven columns of PR_CHECK_APPLICATIONS_V3.
struct FidCheckColumns {
    qint64 APP_1_ARC = 0, APP_2 = 0, APP_2_ARC = 0, APP_2_X = 0, APP_2_ARC_X = 0, APP_3 = 0,
           APP_3_ARC = 0, APP_3_X = 0, APP_3_ARC_X = 0, FORM3 = 0, PREV_APP_CLOSED = 0;
    static FidCheckColumns fromResult(const ResultSet &rs);
};

enum class FidCheckOutcome {
    Cancelled,        ///< refused: the registration of this FID is cancelled
    PreviousOpen,     ///< refused: a previous application has not been acted upon
    FirstOnly,        ///< no earlier application: only a first registration (type 0)
    RepeatOrCancel    ///< earlier applications: type 2 preselected, type 1 allowed
};

FidCheckOutcome evaluateFidCheck(const FidCheckColumns &c);
/// The refusal message of an outcome; empty for the accepted outcomes.
QString fidCheckMessage(FidCheckOutcome o);

// ---- person checks -----------------------------------------------------------------------

/// What the civil registry said about a private number; nullopt = a failed look-up.
struct PersonAnswer {
    QDate birthDate;      ///< date part of BirthDate (invalid when the registry gave none)
    bool dead = false;
    QString firstName;
    QString lastName;
};

enum class PersonCheckOutcome { Ok, BirthDateMismatch, Dead, Minor, LookupFailed };

/// The applicant check (ageRule true) or the member check (ageRule false) in its order:
/// failed look-up, birth date, death, age (younger than kAdultAgeDays on `today`).
PersonCheckOutcome evaluatePersonCheck(const std::optional<PersonAnswer> &answer,
                                       const QDate &typedBirthDate, const QDate &today, bool ageRule);
QString personCheckMessage(PersonCheckOutcome o);

// ---- the record and its validation ---------------------------------------------------------

struct ApplicationV3Record {
    int applicationType = FirstRegistration;
    QString fid;
    QDate docDate;
    QString firstName, lastName;
    QDate birthDate;
    QString pid;
    QString phone;
    int familyMemberAnswer = -1;  ///< item index of the question: 0 yes, 1 no, -1 none
    QString zipCode, city, region, government, village, address, addressNo, home1, home2;
    QString phone1, phone2, email;
    int communicationBits = 0;
    QString communicationText;
    int reregisterBits = 0;
    QString reregisterText;

    /// FAMILY_MEMBER as stored: 1 - the answer's index; no answer is stored as 0 (not
    /// confirmed as a member).
    int familyMemberFlag() const { return familyMemberAnswer == 0 ? 1 : 0; }
};

/// Reason bit 7 ("other reason") needs its comment.
constexpr int kReasonOtherBit = 64;

struct ValidationFailure {
    int step = 0;                 ///< 1..8 in the order of the checks
    QString message;
    bool messageWindow = false;   ///< shown in the message window (legacy text)
    QString focus;                ///< object name of the control to focus
};

/// The editor's input as the checks see it.
struct ValidationInput {
    QString opDateText;           ///< the filling date edit's text ("  /  /    " when empty)
    bool opDateValid = false;     ///< the text is a date within the allowed range
    QString fidValue;
    QString pidValue;
    int applicationType = 0;
    int memberCount = 0;
    int communicationBits = 0;
    int reregisterBits = 0;
    QString reregisterText;
};

/// The first failing check in the fixed order, or nullopt when the input may be saved.
std::optional<ValidationFailure> validate(const ValidationInput &in);

// ---- save batch --------------------------------------------------------------------------

/// Thrown when a key number is not made of digits (it is embedded in the batch text).
class BatchError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

/// The batch text passed to SP_EXEC_STR: in Add mode the insert of the application, its
/// identity in @new_id and the member inserts; in Edit mode the update, @new_id := recId, the
/// removal of the old members and the member inserts.  In Edit mode the update and @new_id take
/// the application only while it is still open (REC_STATE 0): when another user has authorised
/// or deleted it meanwhile, @new_id stays NULL, so the first member insert fails (REC_ID is
/// NOT NULL) and the whole batch is rolled back instead of writing members without their
/// application or into an authorised one.  Every free text goes through fnSqlStr;
/// FID and private numbers are checked to be digits; dates are 'yyyy-mm-dd' literals.
/// Members are numbered 1..n in list order whatever their ITEM_NO.
QString buildSaveBatch(FormMode mode, int recId, const ApplicationV3Record &rec,
                       const QList<FamilyMember> &members, int sessionRegionId, int sessionUserId);

/// The statement that reads the state of the application being edited, right before it is saved.
inline constexpr const char *kEditedStateSql = "select REC_STATE from APPLICATIONS_V3 where REC_ID=:REC_ID";

/// Why an application opened for editing can no longer be saved, from the REC_STATE read by
/// kEditedStateSql (nullopt: no row, it was deleted): the message to show, or nullopt when it is
/// still open.
std::optional<QString> editedStateProblem(const std::optional<qint64> &recState);

/// A date as the batch writes it: 'yyyy-mm-dd', or NULL.
QString sqlDate(const QDate &d);

} // namespace zvk::applications
