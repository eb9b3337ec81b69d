/*
 * Keeps the application V3 rules apart from the widgets. It covers empty checks for FID and
 * private numbers, and the family member list with its ITEM_NO numbering and applicant rules. It
 * also maps FID-check columns and registry look-ups to outcomes and messages, runs the form
 * validation in a fixed order, and builds the SQL batch that saves an application with its
 * members. buildSaveBatch throws BatchError in view mode or on malformed keys rather than
 * returning a partial batch.
 */
#include "ApplicationV3Logic.h"

#include "Helpers.h"

#include <QStringList>

namespace zvk::applications {

bool isEmptyFid(const QString &value)
{
    const QString t = value.trimmed();
    // Blank text and the kEmptyFid text both count as empty.
    return t.isEmpty() || t == kEmptyFid;
}

bool isEmptyPid(const QString &value)
{
    const QString t = value.trimmed();
    return t.isEmpty() || t == kEmptyPid;
}

bool isDigits(const QString &text, int length)
{
    // The length must match exactly: isDigits("123", 4) is false, and any character outside
    // '0'..'9' fails.
    if (text.size() != length)
        return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// ---- member list -------------------------------------------------------------------------

int FamilyMemberList::indexOfPid(const QString &pid) const
{
    const QString p = pid.trimmed();
    // Compares trimmed values, so " 123" and "123" match; the first match wins.
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i).pid.trimmed() == p)
            return i;
    return -1;
}

FamilyMemberList::Outcome FamilyMemberList::add(const FamilyMember &m, const QString &applicantPid,
                                                bool applicantAnsweredNo)
{
    // The applicant test comes before the duplicate test, so an applicant who answered no gets
    // ApplicantNotMember even when already listed.
    const bool duplicate = indexOfPid(m.pid) >= 0;
    if (m.pid.trimmed() == applicantPid.trimmed() && applicantAnsweredNo)
        return Outcome::ApplicantNotMember;
    if (duplicate)
        return Outcome::Duplicate;
    FamilyMember row = m;
    // The renumber call afterwards keeps ITEM_NO running 1..n even if the list had gaps.
    row.itemNo = size() + 1;
    m_rows.append(row);
    renumber();
    return Outcome::Done;
}

FamilyMemberList::Outcome FamilyMemberList::edit(int row, const FamilyMember &m, const QString &applicantPid,
                                                 bool applicantAnsweredNo)
{
    if (row < 0 || row >= size())
        return Outcome::NoRow;
    const int ownItemNo = m_rows.at(row).itemNo;
    // Duplicates are sought by ITEM_NO rather than by index, so the row's own PID does not count
    // against it; this relies on ITEM_NO values being unique.
    bool duplicate = false;
    for (const FamilyMember &r : m_rows)
        if (r.itemNo != ownItemNo && r.pid.trimmed() == m.pid.trimmed())
            duplicate = true;
    if (m.pid.trimmed() == applicantPid.trimmed() && applicantAnsweredNo)
        return Outcome::ApplicantNotMember;
    if (duplicate)
        return Outcome::Duplicate;
    // ITEM_NO is left as it was; only the person fields change.
    FamilyMember &target = m_rows[row];
    target.pid = m.pid;
    target.birthDate = m.birthDate;
    target.firstName = m.firstName;
    target.lastName = m.lastName;
    return Outcome::Done;
}

FamilyMemberList::Outcome FamilyMemberList::remove(int row)
{
    if (row < 0 || row >= size())
        return Outcome::NoRow;
    // Removing the first of three rows renumbers the rest from 2, 3 to 1, 2.
    m_rows.removeAt(row);
    renumber();
    return Outcome::Done;
}

void FamilyMemberList::renumber()
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i).itemNo != i + 1)
            m_rows[i].itemNo = i + 1;
}

void FamilyMemberList::setApplicantMembership(int answer, const FamilyMember &applicant)
{
    // Without an applicant private number, the list is left alone.
    if (isEmptyPid(applicant.pid))
        return;
    // Answer 0 adds the applicant once, as the last row; answer 1 removes every row with the
    // applicant's number; any other answer changes nothing.
    if (answer == 0) {
        if (indexOfPid(applicant.pid) < 0) {
            FamilyMember row = applicant;
            row.itemNo = size() + 1;
            m_rows.append(row);
        }
    } else if (answer == 1) {
        // Runs backwards so that removeAt does not shift rows not yet checked.
        for (int i = int(m_rows.size()) - 1; i >= 0; --i)
            if (m_rows.at(i).pid.trimmed() == applicant.pid.trimmed())
                m_rows.removeAt(i);
        // keep ITEM_NO running 1..n after the applicant's row went
        renumber();
    }
}

bool FamilyMemberList::canEditRow(int row, const QString &applicantPid, int answer) const
{
    if (row < 0 || row >= size())
        return false;
    // While the applicant is a member (answer 0), the applicant's row cannot be edited; other rows
    // in range can.
    return !(answer == 0 && m_rows.at(row).pid.trimmed() == applicantPid.trimmed());
}

// ---- FID check ---------------------------------------------------------------------------

FidCheckColumns FidCheckColumns::fromResult(const ResultSet &rs)
{
    FidCheckColumns c;
    // An empty result gives the default-constructed columns.
    if (rs.rows.isEmpty())
        return c;
    const auto &row = rs.rows.first();
    auto get = [&](const char *name) -> qint64 {
        const int i = rs.columnIndex(QLatin1String(name));
        // A column missing from the result reads as 0.
        return i < 0 ? 0 : row.value(i).toLongLong();
    };
    c.APP_1_ARC = get("APP_1_ARC");
    c.APP_2 = get("APP_2");
    c.APP_2_ARC = get("APP_2_ARC");
    c.APP_2_X = get("APP_2_X");
    c.APP_2_ARC_X = get("APP_2_ARC_X");
    c.APP_3 = get("APP_3");
    c.APP_3_ARC = get("APP_3_ARC");
    c.APP_3_X = get("APP_3_X");
    c.APP_3_ARC_X = get("APP_3_ARC_X");
    c.FORM3 = get("FORM3");
    c.PREV_APP_CLOSED = get("PREV_APP_CLOSED");
    return c;
}

FidCheckOutcome evaluateFidCheck(const FidCheckColumns &c)
{
    // Checks run in this order: any cancellation column or FORM3 wins; then an open previous
    // application; then whether any earlier application exists, and with none the FID qualifies
    // only as a first application.
    if (c.APP_2_X + c.APP_2_ARC_X + c.APP_3_X + c.APP_3_ARC_X + c.FORM3 > 0)
        return FidCheckOutcome::Cancelled;
    if (c.PREV_APP_CLOSED == 0)
        return FidCheckOutcome::PreviousOpen;
    if (c.APP_1_ARC + c.APP_2 + c.APP_2_ARC + c.APP_3 + c.APP_3_ARC <= 0)
        return FidCheckOutcome::FirstOnly;
    return FidCheckOutcome::RepeatOrCancel;
}

QString fidCheckMessage(FidCheckOutcome o)
{
    switch (o) {
    case FidCheckOutcome::Cancelled: return msg::FidCancelled;
    case FidCheckOutcome::PreviousOpen: return msg::PreviousNotActed;
    // FirstOnly and RepeatOrCancel have no message and give an empty string.
    default: return QString();
    }
}

// ---- person checks -----------------------------------------------------------------------

PersonCheckOutcome evaluatePersonCheck(const std::optional<PersonAnswer> &answer,
                                       const QDate &typedBirthDate, const QDate &today, bool ageRule)
{
    // No answer and no valid birth date both count as a failed look-up, before any comparison is
    // made.
    if (!answer || !answer->birthDate.isValid())
        return PersonCheckOutcome::LookupFailed;
    if (answer->birthDate != typedBirthDate)
        return PersonCheckOutcome::BirthDateMismatch;
    if (answer->dead)
        return PersonCheckOutcome::Dead;
    // With the age rule on, anyone born after today minus kAdultAgeDays counts as a minor.
    if (ageRule && answer->birthDate > today.addDays(-kAdultAgeDays))
        return PersonCheckOutcome::Minor;
    return PersonCheckOutcome::Ok;
}

QString personCheckMessage(PersonCheckOutcome o)
{
    switch (o) {
    // A birth date that differs from the typed one is reported as the person not being found.
    case PersonCheckOutcome::BirthDateMismatch: return msg::PersonNotFound;
    case PersonCheckOutcome::Dead: return msg::PersonDead;
    case PersonCheckOutcome::Minor: return msg::PersonMinor;
    case PersonCheckOutcome::LookupFailed: return msg::SearchError;
    case PersonCheckOutcome::Ok: break;
    }
    return QString();
}

// ---- validation --------------------------------------------------------------------------

std::optional<ValidationFailure> validate(const ValidationInput &in)
{
    // 1. the filling date shows the empty date (an unreadable or out-of-range date counts
    //    as empty: nothing outside the allowed range may be saved)
    const QString dateText = in.opDateText;
    // The date text with slashes removed and trimmed, so a mask that shows only separators counts
    // as blank.
    const bool blankDate = QString(dateText).remove(u'/').trimmed().isEmpty();
    // Step 1 fails only when some text remains, such as a separator-only mask or an unreadable
    // date; a wholly empty text passes here and fails at step 4 instead.
    if (blankDate || !in.opDateValid)
        if (!dateText.trimmed().isEmpty())
            return ValidationFailure{1, msg::SpecifyFillingDateLegacy, true, QStringLiteral("edOpDate")};
    if (isEmptyFid(in.fidValue))
        return ValidationFailure{2, msg::EnterFid, false, QStringLiteral("dmeFID")};
    if (isEmptyPid(in.pidValue))
        return ValidationFailure{3, msg::EnterPid, false, QStringLiteral("dmePID")};
    if (dateText.trimmed().isEmpty())
        return ValidationFailure{4, msg::SpecifyFillingDate, false, QStringLiteral("edOpDate")};
    // Only the first-registration and repeated-assessment types need at least one member.
    if ((in.applicationType == FirstRegistration || in.applicationType == RepeatedAssessment) && in.memberCount == 0)
        return ValidationFailure{5, msg::AddMembers, false, QStringLiteral("btAdd")};
    // At least one of the low six bits must be set; the failure focuses the first communication
    // box.
    if ((in.communicationBits & 63) == 0)
        return ValidationFailure{6, msg::SpecifyCommunication, false, QStringLiteral("cbCommunication1")};
    // A repeated assessment needs at least one of the low seven reason bits.
    if (in.applicationType == RepeatedAssessment && (in.reregisterBits & 127) == 0)
        return ValidationFailure{7, msg::MarkReason, false, QStringLiteral("cbMizezi1")};
    // The kReasonOtherBit reason needs its text, whatever the application type.
    if ((in.reregisterBits & kReasonOtherBit) && in.reregisterText.trimmed().isEmpty())
        return ValidationFailure{8, msg::MarkReason, false, QStringLiteral("edMizeziComment")};
    return std::nullopt;
}

// ---- save batch --------------------------------------------------------------------------

std::optional<QString> editedStateProblem(const std::optional<qint64> &recState)
{
    // An empty REC_STATE means the row was not found because another user deleted it; a non-zero
    // one means another user authorised it.
    if (!recState)
        return QStringLiteral("განაცხადი წაშლილია სხვა მომხმარებლის მიერ. ცვლილებები არ შეინახა!");
    if (*recState != 0)
        return QStringLiteral("განაცხადი ავტორიზებულია სხვა მომხმარებლის მიერ და მისი შეცვლა აღარ შეიძლება. ცვლილებები არ შეინახა!");
    return std::nullopt;
}

QString sqlDate(const QDate &d)
{
    // An invalid date becomes SQL NULL; a valid one becomes a quoted yyyy-MM-dd literal.
    if (!d.isValid())
        return QStringLiteral(" NULL ");
    return u'\'' + d.toString(QStringLiteral("yyyy-MM-dd")) + u'\'';
}

namespace {

QString sqlKey(const QString &value, int length, const char *what)
{
    const QString t = value.trimmed();
    // The value is embedded only after it proves to be exactly the given number of digits;
    // otherwise BatchError names the field, the length and the text.
    if (!isDigits(t, length))
        throw BatchError(QStringLiteral("%1 must be %2 digits: \"%3\"")
                             .arg(QLatin1String(what)).arg(length).arg(t).toStdString());
    return u'\'' + t + u'\'';
}

/// Private numbers of members: digits, or NULL when a member row carries none.
QString sqlMemberPid(const QString &value)
{
    // Blank member numbers become NULL; any other value must be 11 digits.
    if (value.trimmed().isEmpty())
        return QStringLiteral(" NULL ");
    return sqlKey(value, 11, "A private number");
}

} // namespace

QString buildSaveBatch(FormMode mode, int recId, const ApplicationV3Record &r,
                       const QList<FamilyMember> &members, int sessionRegionId, int sessionUserId)
{
    // View mode never saves, so asking for a batch in that mode throws.
    if (mode == FormMode::View)
        throw BatchError("nothing is saved in view mode");
    // The FID must be 12 digits and the private number 11; a failure throws before any SQL is
    // assembled.
    const QString fid = sqlKey(r.fid, 12, "The family ID");
    const QString pid = sqlKey(r.pid, 11, "The private number");
    const QString n = QStringLiteral("\r\n");

    QString b = QStringLiteral("DECLARE @new_id int; ") + n;
    // A new application starts with ROW_VERSION 0 and REC_STATE 0, and @@identity supplies @new_id
    // for its members.
    if (mode == FormMode::Add) {
        const QStringList values = {
            QStringLiteral("0"), QStringLiteral("0"), QString::number(r.applicationType), fid,
            sqlDate(r.docDate), QString::number(sessionRegionId),
            fnSqlStr(r.firstName), fnSqlStr(r.lastName), sqlDate(r.birthDate), pid, fnSqlStr(r.phone),
            QString::number(r.familyMemberFlag()),
            fnSqlStr(r.zipCode), fnSqlStr(r.city), fnSqlStr(r.region), fnSqlStr(r.government),
            fnSqlStr(r.village), fnSqlStr(r.address), fnSqlStr(r.addressNo), fnSqlStr(r.home1),
            fnSqlStr(r.home2), fnSqlStr(r.phone1), fnSqlStr(r.phone2), fnSqlStr(r.email),
            QString::number(r.communicationBits), fnSqlStr(r.communicationText),
            QString::number(r.reregisterBits), fnSqlStr(r.reregisterText),
            QString::number(sessionUserId)};
        b += QStringLiteral(
                 "INSERT INTO APPLICATIONS_V3 (ROW_VERSION, REC_STATE, APPLICATION_TYPE, FID, DOC_DATE, "
                 "REGION_ID, FIRST_NAME, LAST_NAME, BIRTH_DATE, PID, PHONE, FAMILY_MEMBER, ZIP_CODE, CITY, "
                 "REGION, GOVERNMENT, VILLAGE, ADDRESS, ADDRESS_NO, HOME_1, HOME_2, PHONE_1, PHONE_2, EMAIL, "
                 "COMMUNICATION_TYPE, COMMUNICATION_TYPE_TEXT, REREGISTER_TYPE, REREGISTER_TYPE_TEXT, OWNER) "
                 "VALUES (")
             + values.join(QStringLiteral(", ")) + QStringLiteral("); ") + n
             + QStringLiteral(" SET @new_id = @@identity; ") + n;
    } else {
        // APPLICATION_TYPE is not among the columns an edit writes, so the stored value is kept.
        const QList<std::pair<const char *, QString>> sets = {
            {"DOC_DATE", sqlDate(r.docDate)},
            {"REGION_ID", QString::number(sessionRegionId)},
            {"FIRST_NAME", fnSqlStr(r.firstName)},
            {"LAST_NAME", fnSqlStr(r.lastName)},
            {"BIRTH_DATE", sqlDate(r.birthDate)},
            {"PID", pid},
            {"PHONE", fnSqlStr(r.phone)},
            {"FAMILY_MEMBER", QString::number(r.familyMemberFlag())},
            {"ZIP_CODE", fnSqlStr(r.zipCode)},
            {"CITY", fnSqlStr(r.city)},
            {"REGION", fnSqlStr(r.region)},
            {"GOVERNMENT", fnSqlStr(r.government)},
            {"VILLAGE", fnSqlStr(r.village)},
            {"ADDRESS", fnSqlStr(r.address)},
            {"ADDRESS_NO", fnSqlStr(r.addressNo)},
            {"HOME_1", fnSqlStr(r.home1)},
            {"HOME_2", fnSqlStr(r.home2)},
            {"PHONE_1", fnSqlStr(r.phone1)},
            {"PHONE_2", fnSqlStr(r.phone2)},
            {"EMAIL", fnSqlStr(r.email)},
            {"COMMUNICATION_TYPE", QString::number(r.communicationBits)},
            {"COMMUNICATION_TYPE_TEXT", fnSqlStr(r.communicationText)},
            {"REREGISTER_TYPE", QString::number(r.reregisterBits)},
            {"REREGISTER_TYPE_TEXT", fnSqlStr(r.reregisterText)},
            {"OWNER", QString::number(sessionUserId)},
        };
        QStringList parts;
        for (const auto &[col, val] : sets)
            parts << QLatin1String(col) + QStringLiteral(" = ") + val;
        // Both statements match only a row still at REC_STATE 0, so @new_id is set only if the
        // edited row is still open.
        const QString openRow = QStringLiteral(" WHERE REC_ID = ") + QString::number(recId) + QStringLiteral(" AND REC_STATE = 0; ");
        // An edit replaces the members: the old member rows of @new_id are deleted, then all
        // current members are inserted below.
        b += QStringLiteral("UPDATE APPLICATIONS_V3 SET ") + parts.join(QStringLiteral(", ")) + openRow + n
             + QStringLiteral(" SELECT @new_id = REC_ID FROM APPLICATIONS_V3") + openRow + n
             + QStringLiteral("delete APPLICATIONS_V3_FAMILY_MEMBERS where REC_ID = @new_id; ") + n;
    }
    // ITEM_NO is recounted from 1 in list order; the members' own itemNo values are not used.
    int itemNo = 0;
    for (const FamilyMember &m : members) {
        ++itemNo;
        b += QStringLiteral("INSERT INTO APPLICATIONS_V3_FAMILY_MEMBERS (REC_ID, ITEM_NO, FIRST_NAME, "
                            "LAST_NAME, BIRTH_DATE, PID) VALUES (@new_id, ")
             + QString::number(itemNo) + QStringLiteral(", ") + fnSqlStr(m.firstName) + QStringLiteral(", ")
             + fnSqlStr(m.lastName) + QStringLiteral(", ") + sqlDate(m.birthDate) + QStringLiteral(", ")
             + sqlMemberPid(m.pid) + QStringLiteral("); ") + n;
    }
    return b;
}

} // namespace zvk::applications
