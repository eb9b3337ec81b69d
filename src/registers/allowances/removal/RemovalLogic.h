#pragma once
// The removal windows without their widgets: the FID utilities (which procedure each button
// runs, with which arguments, and the checks before it), the removal queues (statements,
// checks and the validation of an entry) and the control data (list statement, import of an
// outside table, review statement).

#include "OutsideTable.h"
#include "ScoreImport.h"
#include "Values.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace zvk {
class ClientDataSet;
}

namespace zvk::removal {

/// Messages of the removal windows (legacy-encoded Georgian unless plain Unicode).
namespace msg {
inline const QString EnterFid = QStringLiteral("ÛÄÉÚÅÀÍÄÈ ÏãÀáÉÓ ÓÀÉÃÄÍÔÉ×ÉÊÀÝÉÏ ÍÏÌÄÒÉ!");
inline const QString StateComment = QStringLiteral("ÌÉÖÈÉÈÄÈ ÊÏÌÄÍÔÀÒÉ!!!");
inline const QString FidNotFoundSuffix = QStringLiteral(" -  FID-É ÀÒ ÌÏÉÞÄÁÍÀ!");
inline const QString DateError = QStringLiteral("თარიღი შეცდომა!");
inline const QString FamilyNotFound = QStringLiteral("ÏãÀáÉ ÀÒ ÌÏÉÃÆÄÁÍÀ ÁÀÆÀÛÉ!");
inline const QString EntryExists = QStringLiteral("ÜÀÍÀßÄÒÉ ÖÚÅÄ ÀÒÓÄÁÏÁÓ!");
inline const QString ChooseReason = QStringLiteral("ÀÉÒÜÉÄÈ ÌÉÆÄÆÉ!");
inline const QString EnterComment = QStringLiteral("ÛÄÉÚÅÀÍÄÈ ÊÏÌÄÍÔÀÒÉ!");
inline const QString AreYouSure = QStringLiteral("Are You Sure?");
/// A review that found the row reviewed already (by someone else meanwhile).
inline const QString AlreadyReviewed = QStringLiteral("ჩანაწერი უკვე განხილულია!");
} // namespace msg

/// Label of the family inputs.
inline const QString kFidLabel = QStringLiteral("ÏãÀáÉÓ ÓÀÉÃÄÍÔÉ×ÉÊÀÝÉÏ ÍÏÌÄÒÉ :");
inline const QString kFidMask = QStringLiteral("999999999999;0;0");

/// Empty, blank or "000000000000".
bool isEmptyFid(const QString &fid);

// ---- FID utilities -------------------------------------------------------------------------

/// What a utility sends, in order.
enum class UtilArg {
    Fid,     ///< the family (text)
    Comment, ///< the comment as typed (text)
    Date,    ///< the date of the run (date)
    UserId,  ///< the session's user (integer)
    One,     ///< the number 1
};

struct FidUtility {
    QString button;    ///< object name of its button
    QString caption;   ///< as designed (legacy-encoded Georgian or plain)
    QString procedure;
    QList<UtilArg> args;
    bool needsFid() const { return args.contains(UtilArg::Fid); }
    bool needsComment() const { return args.contains(UtilArg::Comment); }
};

/// The sixteen utilities of "Utils", in button order.
const QList<FidUtility> &fidUtilities();
/// The utility of a button; throws std::invalid_argument for an unknown name.
const FidUtility &fidUtility(const QString &button);
/// The buttons of "Utils for All", in order.
const QStringList &utilsForAllButtons();

/// The statement of a utility: "exec NAME :FID, :COMMENT, :OP_DATE ..." with one marker per
/// argument (the number 1 written as such).
QString utilityStatement(const FidUtility &u);

struct UtilityInput {
    QString fid;     ///< the double-entry value
    QString comment; ///< as typed
    QDate date;
    int userId = 0;
};

enum class UtilityFault { None, NoFid, NoComment };
/// The first check the input fails: a non-blank comment for the utilities that send one (a
/// button asks for it before anything else), then a family for per-family utilities.
UtilityFault fnCheckUtility(const FidUtility &u, const UtilityInput &in);
QString faultMessage(UtilityFault f);

/// Sets the dataset's statement and binds every argument as a parameter (the FID and the
/// comment as text, untrimmed; the date as a date; the user as an integer).
void prepareUtilityCall(ClientDataSet &ds, const FidUtility &u, const UtilityInput &in);

/// The accrual date window.
inline const QString kAccrDatePrepareSQL = QStringLiteral("select FID, ACCR_DATE, COMMENT from SOCIALS_PRN where FID = :FID");
inline const QString kChangeAccrDateSQL = QStringLiteral("EXECUTE [dbo].[CHANGE_ACCR_DATE] :FID, :NEW_ACCR_DATE, :COMMENT");
/// An accrual date must be the first day of a month.
inline bool isAccrualDate(const QDate &d) { return d.isValid() && d.day() == 1; }

// ---- removal queues ----------------------------------------------------------------------

struct QueueDef {
    QString table;          ///< FIDS_FOR_DELETE_APP2 / FIDS_FOR_DELETE_ALL
    QString sourceCheckSQL; ///< the family must exist here (:FID)
    QString pendingSQL;     ///< a pending entry of the family (:FID, :REC_ID of the entry edited or -1)
    QString prepareSQL;     ///< one entry (:REC_ID)
    QString fourthField;    ///< OP_DATE or COMMENT
    int minComment = 0;     ///< shortest comment accepted
};
const QueueDef &applicationsQueue();
const QueueDef &fidsQueue();

/// The list query of a queue up to its date condition (the FID or region condition follows).
QString queueListSelect(const QueueDef &q);

inline const QString kApp2DeleteSQL = QStringLiteral("DELETE from dbo.FIDS_FOR_DELETE_APP2 where REC_ID=:REC_ID");
inline const QString kAddFidsForDeleteAllSQL =
    QStringLiteral("exec [dbo].[PR_ADD_FIDS_FOR_DELETE_ALL] :rec_id, :fid, :COMMENT, :region_id, :owner");
inline const QString kWithdrawFidsForDeleteAllSQL = QStringLiteral("exec [PR_DELETE_FIDS_FOR_DELETE_ALL] :REC_ID");

/// The reasons of the applications queue (item texts; the stored REASON is the index).
const QStringList &app2Reasons();
/// Index of the reason "other", the one that needs a comment.
inline constexpr int kOtherReason = 6;

/// Queue states (NEW): pending, and the two states the server sets.
inline constexpr int kPending = 0;

/// One applications-queue entry as typed.
struct App2Entry {
    int reason = -1;
    QString fid;
    QString comment; ///< as stored (legacy-encoded), trimmed; empty: none
};
enum class QueueFault { None, NoReason, NoFid, ShortComment };
/// Checks in the editor's order: reason, family, comment of the reason "other".
QueueFault fnValidateApp2(const App2Entry &e);
/// FIDs queue: family, then a comment of at least five characters.
QueueFault fnValidateFidsEntry(const QString &fid, const QString &comment);
QString faultMessage(QueueFault f);

/// INSERT (recId < 0) or UPDATE of an applications-queue entry, every value bound; the comment
/// is NULL unless the reason is "other".
void prepareApp2Write(ClientDataSet &ds, const App2Entry &e, int recId, int ownerId);
/// The adding procedure of the FIDs queue (recId -1 for a new entry).
void prepareFidsEntryWrite(ClientDataSet &ds, int recId, const QString &fid, const QString &comment, int regionId,
                           int ownerId);

// ---- control data ------------------------------------------------------------------------

inline const QString kConfirmColumn = QStringLiteral("informaciis siswore dasturdeba 1");
/// The import's row statement; each source column feeds the parameter named after it.
const QString &controlInsertSQL();
/// The list query up to its date condition; `onlyOpen` keeps the rows not yet acted upon.
QString controlListSelect(bool onlyOpen);
inline const QString kControlPrepareSQL = QStringLiteral("select * from DATA_FOR_CONTROL_FIDS where REC_ID=:REC_ID");
/// Review of an open row: confirmation, reviewer, time; a reviewed row is left alone.
inline const QString kControlReviewSQL = QStringLiteral(
    "UPDATE DATA_FOR_CONTROL_FIDS SET STATE = 1, OWNER = :OWNER, [informaciis siswore dasturdeba 1] = :CONFIRMED, "
    "[dadasturebis TariRi] = CURRENT_TIMESTAMP WHERE REC_ID = :REC_ID AND STATE IS NULL");

/// The grid columns of the control list, in order.
const QStringList &controlGridFields();

/// A source column that has no parameter in the insert; empty when every column has one.
QStringList unmatchedControlColumns(const outside::OutsideTable &t);

/// Runs a statement (text, parameters); throws on failure.
using Runner = std::function<void(const QString &text, const ParamList &params)>;
/// Runs a statement once per row of a parameter set, the set as one transaction.
using SetRunner = std::function<void(const QString &text, const ParamSet &rows)>;
/// Opens a query and returns its first value.
using ScalarReader = std::function<QVariant(const QString &text, const ParamList &params)>;

/// Imports a table into DATA_FOR_CONTROL_FIDS as a whole: the columns are matched before any
/// row is sent; the rows go as parameter sets of `rowsPerSet` rows, each set one transaction
/// (a table of up to rowsPerSet rows is one transaction); when a later set fails, the rows
/// the earlier sets inserted are deleted again and the error is raised.  Returns the number
/// of rows imported.
class ControlImporter {
public:
    static constexpr int kRowsPerSet = applications::kRowsPerSet;
    ControlImporter(Runner run, SetRunner runSet, ScalarReader scalar, int rowsPerSet = kRowsPerSet);
    std::function<void(int value, int maximum)> progress;
    int run(const outside::OutsideTable &t);

private:
    Runner m_run;
    SetRunner m_runSet;
    ScalarReader m_scalar;
    int m_rowsPerSet;
};

} // namespace zvk::removal
