/*
 * Builds the correction registers' SQL and binds typed values as parameters. Small binders turn
 * blank text, an invalid date or an unknown sex into NULL. isBlankNumber treats empty or all-zero
 * numbers as missing. The declaration look-ups leave the dataset open only on a hit. Validators
 * return the first broken rule in a fixed order, and their faults map to Georgian messages. The
 * person insert and the address insert bind OLD_ and NEW_ columns through one loop each. The
 * registry look-up and check decide whether a new private number may be saved.
 */
#include "CorrectionsLogic.h"

#include "AppContext.h"
#include "DialogService.h"
#include "Helpers.h"
#include "PersonInfoService.h"

namespace zvk::corrections {

namespace {

/// Trimmed text, or null for an empty one (stored as NULL).
QVariant textOrNull(const QString &text)
{
    // Leading and trailing spaces are never stored, and a blank string becomes a null QVariant.
    const QString t = text.trimmed();
    return t.isEmpty() ? QVariant() : QVariant(t);
}

void setText(ClientDataSet &ds, const QString &name, const QString &text)
{
    const QVariant v = textOrNull(text);
    if (v.isNull())
        ds.ParamByName(name).setNull();
    else
        ds.ParamByName(name).setAsString(v.toString());
}

void setDate(ClientDataSet &ds, const QString &name, const QDate &d)
{
    // An invalid or default QDate is written as NULL.
    if (d.isValid())
        ds.ParamByName(name).setAsDate(d);
    else
        ds.ParamByName(name).setNull();
}

void setSex(ClientDataSet &ds, const QString &name, int sex)
{
    // Only 0 and 1 are bound. The "none" value -1, or any other number, becomes NULL.
    if (sex == 0 || sex == 1)
        ds.ParamByName(name).setAsInteger(sex);
    else
        ds.ParamByName(name).setNull();
}

bool isBlankNumber(const QString &text)
{
    // Examples: "" and "  000 " count as blank, while "0012" does not. A space inside the number
    // also counts as not blank.
    const QString t = text.trimmed();
    for (const QChar c : t)
        if (c != u'0')
            return false;
    return true;
}

} // namespace

QString correctionListSql(const QString &table, bool withFid)
{
    // The table name is inserted as text, not as a parameter. The inner join leaves out rows whose
    // OWNER matches no user. With withFid, the text ends "and (V.FID = :FID) order by V.REC_ID".
    QString sql = QStringLiteral("select V.*, U.USER_NAME from dbo.%1 V (NOLOCK) inner join USERS U (NOLOCK) on "
                                 "V.OWNER = U.USER_ID where (V.REC_DATE between :DATE_FROM and :DATE_TO)")
                      .arg(table);
    if (withFid)
        sql += QStringLiteral(" and (V.FID = :FID)");
    return sql + QStringLiteral(" order by V.REC_ID");
}

bool openDeclaration(ClientDataSet &ds, const QString &fid)
{
    WaitIndicator wait;
    ds.Close();
    ds.setCommandText(kCheckDeclSql);
    ds.ParamByName(QStringLiteral("FID")).setAsString(fid.trimmed());
    ds.Open();
    // On a hit the dataset stays open so callers can read the row's fields.
    if (!ds.isEmpty())
        return true;
    // Closing on a miss guarantees a closed dataset whenever the function returns false.
    ds.Close();
    return false;
}

bool checkDeclaredFid(QWidget *owner, ClientDataSet &ds, const QString &fid, bool &mustReturn, int *declRecId)
{
    try {
        if (!openDeclaration(ds, fid))
            return false;
        // REC_ID must be read before the close below.
        if (declRecId)
            *declRecId = fnVarToInt(ds.FieldByName(QStringLiteral("REC_ID")));
        ds.Close();
        // mustReturn changes only on success. Every false return leaves it as the caller set it.
        mustReturn = false;
        return true;
    } catch (const std::exception &e) {
        DialogService::showError(owner, e);
        return false;
    }
}

bool isEmptyFid(const QString &fid) { return isBlankNumber(fid); }
bool isEmptyPid(const QString &pid) { return isBlankNumber(pid); }

// ---- personal data corrections -----------------------------------------------------------

PersonFault validatePersonCorrection(const PersonCorrection &c)
{
    // Checks run in a fixed order: FID, new PID, member, then the registry confirmation.
    if (isEmptyFid(c.fid))
        return PersonFault::NoFid;
    if (isEmptyPid(c.newData.pid))
        return PersonFault::NoPid;
    if (c.itemNo <= 0)
        return PersonFault::NoMember;
    // One non-blank name is enough. A confirmed request with both names blank is still NotChecked.
    if (!c.confirmed || (c.newData.firstName.trimmed().isEmpty() && c.newData.lastName.trimmed().isEmpty()))
        return PersonFault::NotChecked;
    return PersonFault::None;
}

QString personFaultMessage(PersonFault f)
{
    switch (f) {
    case PersonFault::None: return QString();
    case PersonFault::NoFid: return msg::EnterFid;
    case PersonFault::NoPid: return msg::EnterPid;
    case PersonFault::NoMember: return msg::ChooseMember;
    case PersonFault::NotChecked: return msg::NotChecked;
    }
    // This is reached only by an enum value outside the listed ones.
    return QString();
}

void preparePersonInsert(ClientDataSet &ds, const PersonCorrection &c, int ownerId)
{
    ds.Close();
    ds.setCommandText(QStringLiteral(
        "insert into CORRECT_PERSON_LOG (DECLARATION_REC_ID, FID, ITEM_NO, OLD_PID, OLD_FIRST_NAME, OLD_LAST_NAME, "
        "OLD_SEX, OLD_BIRTH_DATE, NEW_PID, NEW_FIRST_NAME, NEW_LAST_NAME, NEW_SEX, NEW_BIRTH_DATE, COMMENT, DOC_NO, "
        "OWNER, STATE) values (:DECLARATION_REC_ID, :FID, :ITEM_NO, :OLD_PID, :OLD_FIRST_NAME, :OLD_LAST_NAME, "
        ":OLD_SEX, :OLD_BIRTH_DATE, :NEW_PID, :NEW_FIRST_NAME, :NEW_LAST_NAME, :NEW_SEX, :NEW_BIRTH_DATE, :COMMENT, "
        ":DOC_NO, :OWNER, 0)"));
    // declRecId is bound as is, so it is 0 when no declaration was looked up.
    ds.ParamByName(QStringLiteral("DECLARATION_REC_ID")).setAsInteger(c.declRecId);
    ds.ParamByName(QStringLiteral("FID")).setAsString(c.fid.trimmed());
    ds.ParamByName(QStringLiteral("ITEM_NO")).setAsInteger(c.itemNo);
    // The same five binders fill OLD_ and NEW_ columns. Only the column prefix differs.
    for (const auto &[prefix, d] : {std::pair{QStringLiteral("OLD_"), &c.oldData}, std::pair{QStringLiteral("NEW_"), &c.newData}}) {
        // An all-zero PID is stored as NULL rather than as zeros.
        setText(ds, prefix + QStringLiteral("PID"), isEmptyPid(d->pid) ? QString() : d->pid);
        setText(ds, prefix + QStringLiteral("FIRST_NAME"), d->firstName);
        setText(ds, prefix + QStringLiteral("LAST_NAME"), d->lastName);
        setSex(ds, prefix + QStringLiteral("SEX"), d->sex);
        setDate(ds, prefix + QStringLiteral("BIRTH_DATE"), d->birthDate);
    }
    setText(ds, QStringLiteral("COMMENT"), c.comment);
    setText(ds, QStringLiteral("DOC_NO"), c.docNo);
    ds.ParamByName(QStringLiteral("OWNER")).setAsInteger(ownerId);
}

RegistryPerson registryPersonOf(const services::PersonInfoZVK &p)
{
    RegistryPerson r;
    // Without a registry birth date, birthDate stays invalid. evaluatePidCheck then reports
    // Failed.
    if (p.BirthDate)
        r.birthDate = p.BirthDate->date();
    r.dead = p.IsPersonDead;
    r.firstName = p.FirstName;
    r.lastName = p.LastName;
    // Gender 1 becomes index 0 and 2 becomes 1. Any other value, or none, leaves -1.
    if (p.Gender && (*p.Gender == 1 || *p.Gender == 2))
        r.genderIndex = *p.Gender - 1;
    // The two parts are joined with no separator, so serial "AB" and number "123" give "AB123".
    r.cardNo = p.IdCardSerial + p.IdCardNumber;
    return r;
}

std::optional<RegistryPerson> lookupRegistryPerson(const QString &pid)
{
    try {
        WaitIndicator wait;
        // Any exception becomes nullopt, so callers cannot tell a transport error from an unknown
        // person.
        return registryPersonOf(services::lookupPerson(pid.trimmed()));
    } catch (...) {
        // transport, SOAP fault, unreadable answer or no person: a failed look-up
        return std::nullopt;
    }
}

PidCheck evaluatePidCheck(const std::optional<RegistryPerson> &person, const QDate &birthDate,
                          std::optional<int> otherHolders)
{
    // The order matters. A birth mismatch is reported even when the holder count failed, and the
    // count is judged only once the dates agree.
    if (!person || !person->birthDate.isValid())
        return PidCheck::Failed;
    if (person->birthDate != birthDate)
        return PidCheck::BirthMismatch;
    if (!otherHolders)
        return PidCheck::Failed;
    // For example, otherHolders 2 gives OtherHolder, 0 gives Ok, and nullopt gives Failed.
    if (*otherHolders > 0)
        return PidCheck::OtherHolder;
    return PidCheck::Ok;
}

// ---- address corrections -----------------------------------------------------------------

QString representativePid(const QString &foPassId)
{
    const QString t = foPassId.trimmed();
    // Only the length is checked. " 12345678901 " returns its trimmed 11 characters, and a
    // 10-character text gives kEmptyPid.
    return t.size() == 11 ? t : kEmptyPid;
}

bool villageListEnabled(const QString &city)
{
    const QString c = city.trimmed();
    // A blank city also enables the list. Exactly these two spellings are accepted.
    return c.isEmpty() || c == u"თბილისი" || c == u"ÈÁÉËÉÓÉ";
}

AddressFault validateAddressCorrection(const AddressCorrection &c)
{
    // Only the FID and the new representative's number are required. All other fields may be
    // blank.
    if (isEmptyFid(c.fid))
        return AddressFault::NoFid;
    if (isEmptyPid(c.newData.foPassId))
        return AddressFault::NoPid;
    return AddressFault::None;
}

QString addressFaultMessage(AddressFault f)
{
    switch (f) {
    case AddressFault::None: return QString();
    case AddressFault::NoFid: return msg::EnterFid;
    case AddressFault::NoPid: return msg::EnterPid;
    }
    return QString();
}

void prepareAddressInsert(ClientDataSet &ds, const AddressCorrection &c, int ownerId)
{
    ds.Close();
    ds.setCommandText(QStringLiteral(
        "insert into CORRECT_ADDRESS_LOG (FID, OLD_VILLAGE, OLD_ADDRESS, OLD_ADDRESS_NO, OLD_HOME_1, OLD_HOME_2, "
        "OLD_FO_FIRST_NAME, OLD_FO_LAST_NAME, OLD_FO_PASS_ID, OLD_FO_PASS_NO, NEW_VILLAGE, NEW_ADDRESS, NEW_ADDRESS_NO, "
        "NEW_HOME_1, NEW_HOME_2, NEW_FO_FIRST_NAME, NEW_FO_LAST_NAME, NEW_FO_PASS_ID, NEW_FO_PASS_NO, COMMENT, DOC_NO, "
        "OWNER, STATE) values (:FID, :OLD_VILLAGE, :OLD_ADDRESS, :OLD_ADDRESS_NO, :OLD_HOME_1, :OLD_HOME_2, "
        ":OLD_FO_FIRST_NAME, :OLD_FO_LAST_NAME, :OLD_FO_PASS_ID, :OLD_FO_PASS_NO, :NEW_VILLAGE, :NEW_ADDRESS, "
        ":NEW_ADDRESS_NO, :NEW_HOME_1, :NEW_HOME_2, :NEW_FO_FIRST_NAME, :NEW_FO_LAST_NAME, :NEW_FO_PASS_ID, "
        ":NEW_FO_PASS_NO, :COMMENT, :DOC_NO, :OWNER, 0)"));
    ds.ParamByName(QStringLiteral("FID")).setAsString(c.fid.trimmed());
    for (const auto &[prefix, d] : {std::pair{QStringLiteral("OLD_"), &c.oldData}, std::pair{QStringLiteral("NEW_"), &c.newData}}) {
        setText(ds, prefix + QStringLiteral("VILLAGE"), d->village);
        setText(ds, prefix + QStringLiteral("ADDRESS"), d->address);
        setText(ds, prefix + QStringLiteral("ADDRESS_NO"), d->addressNo);
        setText(ds, prefix + QStringLiteral("HOME_1"), d->home1);
        setText(ds, prefix + QStringLiteral("HOME_2"), d->home2);
        setText(ds, prefix + QStringLiteral("FO_FIRST_NAME"), d->foFirstName);
        setText(ds, prefix + QStringLiteral("FO_LAST_NAME"), d->foLastName);
        // As for persons, an all-zero representative number is stored as NULL.
        setText(ds, prefix + QStringLiteral("FO_PASS_ID"), isEmptyPid(d->foPassId) ? QString() : d->foPassId);
        setText(ds, prefix + QStringLiteral("FO_PASS_NO"), d->foPassNo);
    }
    setText(ds, QStringLiteral("COMMENT"), c.comment);
    setText(ds, QStringLiteral("DOC_NO"), c.docNo);
    ds.ParamByName(QStringLiteral("OWNER")).setAsInteger(ownerId);
}

// ---- rights groups -----------------------------------------------------------------------

void prepareGroupWrite(ClientDataSet &ds, bool edit, int recId, const QString &name, const QString &comment)
{
    ds.Close();
    // Only the update binds REC_ID. The insert writes STATE 0 and DELETED NULL as literals.
    if (edit) {
        ds.setCommandText(QStringLiteral("update ORVEK_ADD_GROUPS set NAME=:NAME, COMMENT=:COMMENT where REC_ID=:REC_ID"));
        ds.ParamByName(QStringLiteral("REC_ID")).setAsInteger(recId);
    } else {
        ds.setCommandText(QStringLiteral(
            "insert into ORVEK_ADD_GROUPS (NAME, COMMENT, STATE, DELETED) values (:NAME, :COMMENT, 0, NULL)"));
    }
    // Both statements use NAME and COMMENT, so these are bound once after either branch.
    setText(ds, QStringLiteral("NAME"), name);
    setText(ds, QStringLiteral("COMMENT"), comment);
}

} // namespace zvk::corrections
