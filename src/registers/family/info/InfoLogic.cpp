/*
 * Provides the read-only queries of the family information window, one per InfoSet and each bound
 * only to :FID. Each query is a union over current, history and archive tables that labels its
 * source in INFO. infoSetName and infoStatement map the enum to a data set name and its statement.
 * Once those data sets are open, readFamilySummary reads the bank, declaration, application and
 * family data sets into a FamilySummary and leaves each on its first row; writeFamilySummary types
 * that summary into a text document. The file-name helpers build time-stamped PDF and ODT paths.
 */
#include "InfoLogic.h"

#include "ClientDataSet.h"
#include "GeoText.h"
#include "Helpers.h"
#include "TextDocument.h"

#include <QDir>

namespace zvk::familyinfo {

namespace {

// ---- loading queries -------------------------------------------------------------------------
// Every query is a union (duplicate rows removed) whose branches name their source in INFO.

QString applicationsStatement()
{
    // The single-argument arg replaces both %1, so INFO is the table name itself, for example
    // 'FAMILY_APPLICATIONS'.
    const QString v1 = QStringLiteral(
        "select A.FID, '%1' as INFO, A.REC_ID, A.ADT, A.ZIP_CODE, A.CITY, A.ADDRESS_1, A.ADDRESS_2, "
        "A.STREET, A.HOME_1, A.HOME_2, A.PHONE, A.FAMILY_STATE, A.IS_PRINTED, P.[DATE] as GEN_DATE "
        "from %1 A (NOLOCK) left join PRINTEDAPPLICATIONS P (NOLOCK) on P.FID = A.FID "
        "where A.FID = :FID ");
    // A union takes its column names from the first branch, so this DOC_DATE appears as ADT and
    // REGION and GOVERNMENT appear as ADDRESS_1 and ADDRESS_2. The last three columns are null
    // because these tables have no state or print date here.
    const QString v2 = QStringLiteral(
        "select A.FID, '%1', A.REC_ID, A.DOC_DATE, A.ZIP_CODE, A.CITY, A.REGION, A.GOVERNMENT, "
        "A.ADDRESS, A.HOME_1, A.HOME_2, A.PHONE, null, null, null "
        "from %2 A (NOLOCK) where A.FID = :FID ");
    // Archived rows put STATE where FAMILY_STATE is and take the print date from the printed table
    // given as %3, joined on REC_ID rather than FID.
    const QString arc = QStringLiteral(
        "select A.FID, '%1', A.REC_ID, A.DOC_DATE, A.ZIP_CODE, A.CITY, A.REGION, A.GOVERNMENT, "
        "A.ADDRESS, A.HOME_1, A.HOME_2, A.PHONE, A.STATE, null, P.[DATE] "
        "from %2 A (NOLOCK) left join %3 P (NOLOCK) on P.REC_ID = A.REC_ID where A.FID = :FID ");
    return v1.arg(QStringLiteral("FAMILY_APPLICATIONS"))
           + QStringLiteral("union ") + v1.arg(QStringLiteral("FAMILY_APPLICATIONS_HISTORY"))
           + QStringLiteral("union ") + v2.arg(QStringLiteral("APPLICATIONS V2"), QStringLiteral("APPLICATIONS2"))
           + QStringLiteral("union ") + arc.arg(QStringLiteral("APPLICATIONS V2 ARC"), QStringLiteral("APPLICATIONS2_ARC"),
                                                QStringLiteral("PRINTEDAPPLICATIONS_V2"))
           + QStringLiteral("union ") + v2.arg(QStringLiteral("APPLICATIONS V3"), QStringLiteral("APPLICATIONS_V3"))
           + QStringLiteral("union ") + arc.arg(QStringLiteral("APPLICATIONS V3 ARC"), QStringLiteral("APPLICATIONS_V3_ARC"),
                                                QStringLiteral("PRINTEDAPPLICATIONS_V3"));
}

QString appErrorsStatement()
{
    // This shared FROM part is inserted into all three branches, so every row describes a member
    // of the family's current application.
    const QString persons = QStringLiteral(
        "from FAMILY_APPLICATIONS A (NOLOCK) "
        "inner join FAMILY_APPLICATION_DETAILS D (NOLOCK) on D.REC_ID = A.REC_ID ");
    // The first branch finds other applications holding a member with the same PASS_ID. The others
    // find version 3 declarations, current or archived, that list that PASS_ID. For archived
    // declarations only, the family's own FID is excluded. The DBL_ columns name the matched
    // person and their FID.
    return QStringLiteral(
               "select 'DUBLE APPLICATION' as INFO, D.FIRST_NAME, D.LAST_NAME, D.BIRTH_DATE, D.PASS_ID, "
               "A2.FID as DBL_FID, D2.FIRST_NAME as DBL_FIRST_NAME, D2.LAST_NAME as DBL_LAST_NAME, "
               "D2.BIRTH_DATE as DBL_BIRTH_DATE, D2.PASS_ID as DBL_PASS_ID ")
           + persons
           + QStringLiteral(
               "inner join FAMILY_APPLICATION_DETAILS D2 (NOLOCK) on D2.PASS_ID = D.PASS_ID and D2.REC_ID <> D.REC_ID "
               "inner join FAMILY_APPLICATIONS A2 (NOLOCK) on A2.REC_ID = D2.REC_ID "
               "where A.FID = :FID "
               "union "
               "select 'DUBLE DECLARATION', D.FIRST_NAME, D.LAST_NAME, D.BIRTH_DATE, D.PASS_ID, "
               "X.FID, F.FIRST_NAME, F.LAST_NAME, F.BIRTH_DATE, F.PASS_ID ")
           + persons
           + QStringLiteral(
               "inner join DECLARATION_FAMILY F (NOLOCK) on F.PASS_ID = D.PASS_ID "
               "inner join DECLARATIONS X (NOLOCK) on X.REC_ID = F.DID and X.REC_VERSION = 3 "
               "where A.FID = :FID "
               "union "
               "select 'DUBLE DECLARATION_ARC', D.FIRST_NAME, D.LAST_NAME, D.BIRTH_DATE, D.PASS_ID, "
               "X.FID, F.FIRST_NAME, F.LAST_NAME, F.BIRTH_DATE, F.PASS_ID ")
           + persons
           + QStringLiteral(
               "inner join DECLARATION_FAMILY_ARC F (NOLOCK) on F.PASS_ID = D.PASS_ID "
               "inner join DECLARATIONS_ARC X (NOLOCK) on X.REC_ID = F.DID and X.REC_VERSION = 3 and X.FID <> :FID "
               "where A.FID = :FID ");
}

QString declStatement()
{
    // Version 1: owner documents and both mobile phones as stored; the visit with the highest
    // number gives the visit date.
    const QString v1 = QStringLiteral(
        "select '%1' as INFO, %2 as FID_VERSION, D.REC_ID, D.FID, D.ZIP_CODE, D.CITY, D.REGION, D.GOVERNMENT, "
        "D.VILLAGE, D.ADDRESS, D.ADDRESS_NO, D.HOME_1, D.HOME_2, D.HOME_PHONE, D.HOME_PHONE_ALT, "
        "D.MOB_PHONE_1, D.MOB_PHONE_2, D.FO_FIRST_NAME, D.FO_LAST_NAME, D.FO_PASS_NO, D.FO_PASS_ID, "
        "D.SACODE, S.FULL_NAME as SOC_AGENT, V.VISIT_DATE "
        "from %3 D (NOLOCK) inner join SOCIAL_AGENTS S (NOLOCK) on S.REC_ID = D.SACODE "
        "left join %4 V (NOLOCK) on V.DID = D.REC_ID %5"
        "and V.VISIT_NO = (select max(W.VISIT_NO) from %4 W (NOLOCK) where W.DID = D.REC_ID %6) "
        "where D.FID = :FID ");
    // Versions 2 and 3: one mobile phone "(index)number", no owner documents, the
    // declaration's own visit date.
    const QString v23 = QStringLiteral(
        "select '%1', %2, D.REC_ID, D.FID, D.ZIP_CODE, D.CITY, D.REGION, D.GOVERNMENT, "
        "D.VILLAGE, D.ADDRESS, D.ADDRESS_NO, D.HOME_1, D.HOME_2, D.HOME_PHONE, D.HOME_PHONE_ALT, "
        "'(' + D.MOB_INDEX + ')' + D.MOB_PHONE, '', D.FO_FIRST_NAME, D.FO_LAST_NAME, null, null, "
        "D.SACODE, S.FULL_NAME, D.VISIT_DATE "
        "from %3 D (NOLOCK) inner join SOCIAL_AGENTS S (NOLOCK) on S.REC_ID = D.SACODE "
        "where D.FID = :FID ");
    // "0" is the version of current and archive rows, while history rows carry their stored
    // FID_VERSION.
    const QString zero = QStringLiteral("0");
    const QString stored = QStringLiteral("D.FID_VERSION");
    const QString sameVersion = QStringLiteral("and V.FID_VERSION = D.FID_VERSION ");
    const QString sameVersionW = QStringLiteral("and W.FID_VERSION = D.FID_VERSION");
    QStringList parts;
    // DECLARATIONS and DECLARATIONS_ARC get empty %5 and %6, so their visit is the highest
    // VISIT_NO of the declaration in any version. The history branch restricts both the join and
    // the max to the same FID_VERSION.
    parts << v1.arg(QStringLiteral("DECLARATION"), zero, QStringLiteral("DECLARATIONS"),
                    QStringLiteral("DECLARATION_VISIT"), QString(), QString())
          << v1.arg(QStringLiteral("DECLARATION HISTORY"), stored, QStringLiteral("DECLARATIONS_HISTORY"),
                    QStringLiteral("DECLARATION_VISIT_HISTORY"), sameVersion, sameVersionW)
          << v1.arg(QStringLiteral("DECLARATION ARC"), zero, QStringLiteral("DECLARATIONS_ARC"),
                    QStringLiteral("DECLARATION_VISIT_ARC"), QString(), QString())
          << v23.arg(QStringLiteral("DECLARATION V2"), zero, QStringLiteral("DECLARATIONS_V2"))
          << v23.arg(QStringLiteral("DECLARATION ARC V2"), zero, QStringLiteral("DECLARATIONS_V2_ARC"))
          << v23.arg(QStringLiteral("DECLARATION ARC V2 HISTORY"), stored, QStringLiteral("DECLARATIONS_V2_HISTORY"))
          << v23.arg(QStringLiteral("DECLARATION V3"), zero, QStringLiteral("DECLARATIONS_V3"))
          << v23.arg(QStringLiteral("DECLARATION ARC V3"), zero, QStringLiteral("DECLARATIONS_V3_ARC"))
          << v23.arg(QStringLiteral("DECLARATION ARC V3 HISTORY"), stored, QStringLiteral("DECLARATIONS_V3_HISTORY"))
          << QStringLiteral(
                 "select 'FORMA 3', 0, F.REC_ID, F.FID, null, null, null, null, null, null, null, null, null, "
                 "null, null, null, null, F.FAMILY_OWNER, null, null, null, F.SACODE, null, F.DT "
                 "from FORM_3 F (NOLOCK) where F.FID = :FID ");
    return parts.join(QStringLiteral("union "));
}

QString familyDataStatement()
{
    // The history branch's FAMILY_SCORE appears under the first branch's name LEGAL_FAMILY_SCORE,
    // so the summary's score list covers both tables.
    return QStringLiteral(
        "select FID, 'FAMILY_DATA' as INFO, 0 as FID_VERSION, VISIT_DATE, FULL_ADDRESS, HOME_PHONE, MOB_PHONE, "
        "FO_FULL_NAME, FO_PASS_NO, MEMBERS_COUNT, FAMILY_PERSONS, LEGAL_FAMILY_SCORE "
        "from FAMILY_DATA (NOLOCK) where FID = :FID "
        "union "
        "select FID, 'FAMILY_DATA_HISTORY', FID_VERSION, VISIT_DATE, FULL_ADDRESS, HOME_PHONE, MOB_PHONE, "
        "FO_FULL_NAME, FO_PASS_NO, MEMBERS_COUNT, FAMILY_PERSONS, FAMILY_SCORE "
        "from FAMILY_DATA_HISTORY (NOLOCK) where FID = :FID ");
}

QString famDatBadStatement()
{
    // These are the label and table pairs of the lists that can hold the FID. The labels are used
    // as they stand.
    const QList<QPair<QString, QString>> lists = {
        {QStringLiteral("QULIS ARDAMTXVEVA"), QStringLiteral("FAMILY_DATA_TMP")},
        {QStringLiteral("RECOMPUTE"), QStringLiteral("RECOMPUTE_FIDS")},
        {QStringLiteral("PIRADOBIS DAMTXVEVA"), QStringLiteral("CONTROL_FIDS")},
        {QStringLiteral("?????"), QStringLiteral("CONTROL_FIDS_BAD")},
        {QStringLiteral("MISAMARTI???"), QStringLiteral("CONTROL_FIDS_VILLAGE")},
    };
    QStringList parts;
    // " as INFO" is added only while parts is still empty, which means only to the first branch.
    // For example, it yields "select 'QULIS ARDAMTXVEVA' as INFO, FID from FAMILY_DATA_TMP
    // (NOLOCK) where FID = :FID ".
    for (const auto &[label, table] : lists)
        parts << QStringLiteral("select '%1'%2, FID from %3 (NOLOCK) where FID = :FID ")
                     .arg(label, parts.isEmpty() ? QStringLiteral(" as INFO") : QString(), table);
    return parts.join(QStringLiteral("union "));
}

QString danishvnaStatement()
{
    // Legacy-encoded labels: "list printed: ", ", printed: ", "allowance assigned: ",
    // " for members ", "-from".
    const QString listPrinted = QStringLiteral("ÓÉÀ ÃÀÁÄàÃÉËÉÀ: ");
    const QString printed = QStringLiteral(", ÃÀÁÄàÃÉËÉÀ: ");
    const QString assigned = QStringLiteral("ÛÄÌÝÄÏÁÀ ÃÀÍÉÛÅÍÖËÉÀ: ");
    const QString members = QStringLiteral(" ßÄÅÒÆÄ ");
    const QString from = QStringLiteral("-ÃÀÍ");
    // %1 serves as both the INFO label and the table name. The text is the assigned label, the
    // person count, the members label, the accrual date and the closing label, joined without
    // extra spaces.
    const QString prc = QStringLiteral(
        "select '%1', '%2' + CONVERT(varchar(5), REAL_PERSON_COUNT) + '%3' + CONVERT(varchar(25), ACCR_DATE) + '%4' "
        "from %1 (NOLOCK) where FID = :FID ");
    // In the current register a missing time is empty text; in the history it makes the
    // whole text null.
    return QStringLiteral(
               "select 'SOCIALS_PRN' as INFO, '%1' + ISNULL(CONVERT(varchar(25), PRN_LST_TIME), '') + '%2' "
               "+ ISNULL(CONVERT(varchar(25), PRN_TIME), '') as MORE_INFO "
               "from SOCIALS_PRN (NOLOCK) where FID = :FID "
               "union "
               "select 'SOCIALS_PRN_HISTORY', '%1' + CONVERT(varchar(25), PRN_LST_TIME) + '%2' "
               "+ CONVERT(varchar(25), PRN_TIME) "
               "from SOCIALS_PRN_HISTORY (NOLOCK) where FID = :FID ")
               .arg(listPrinted, printed)
           + QStringLiteral("union ") + prc.arg(QStringLiteral("SOCIAL_PRC"), assigned, members, from)
           + QStringLiteral("union ") + prc.arg(QStringLiteral("SOCIAL_PRC_HISTORY"), assigned, members, from);
}

QString danErrInfoStatement()
{
    const QString code = QStringLiteral("ÛÄÜÄÒÄÁÉÓ ÊÏÃÉ: ");   // "suspension code: "
    // %2 and %3 fill the date columns that the first branch names REC_DATE and OP_DATE. %5 selects
    // ACTION_TYPE 0, 1 or 2, one per branch below. The restore branch reads its own date columns.
    const QString stops = QStringLiteral(
        "select '%1', %2, %3, '%4' + STOP_CODE from SOCIAL_STOPS_AND_PAUSES (NOLOCK) "
        "where FID = :FID and ACTION_TYPE = %5 ");
    return QStringLiteral(
               "select 'ÃÀÍÉÛÅÍÉÓ ÐÒÏÝÄÃÖÒÉÓ ÛÄÜÄÒÄÁÀ:' as INFO, REC_DATE, OP_DATE, ' ' as MORE_INFO "
               "from SOCIALS_PRN_WITHOUT_PRC (NOLOCK) where FID = :FID ")
           + QStringLiteral("union ")
           + stops.arg(QStringLiteral("ÃÀÍÉÛÅÍÉÓ ÛÄÜÄÒÄÁÀ:"), QStringLiteral("REC_DATE"), QStringLiteral("STOP_DATE"), code,
                       QStringLiteral("0"))
           + QStringLiteral("union ")
           + stops.arg(QStringLiteral("ÃÀÍÉÛÅÍÉÓ ÛÄßÚÅÄÔÀ:"), QStringLiteral("REC_DATE"), QStringLiteral("STOP_DATE"), code,
                       QStringLiteral("1"))
           + QStringLiteral("union ")
           + stops.arg(QStringLiteral("ÃÀÍÉÛÅÍÉÓ ÀÙÃÂÄÍÀ:"), QStringLiteral("REC_DATE_RESTORE"),
                       QStringLiteral("RESTORE_DATE"), code, QStringLiteral("2"));
}

QString bankStatement()
{
    // The current table gets an empty INFO ('') and version 0, while the history tables get
    // 'HISTORY' or 'HISTORY R' and their stored FID_VERSION. The aliases are given only to the
    // first branch, whose names the union keeps.
    const QString branch = QStringLiteral(
        "select '%1'%4, FID, %2%5, REGION_ID, ZIP_CODE, DISTRICT, CITY, REGION, GOVERNMENT, VILLAGE, "
        "FULL_ADDRESS, LAST_NAME, FIRST_NAME, BIRTH_DATE, PID, AT_HOME, BREAKED, BREAKED_DATE, ACCOUNT, "
        "TOTAL_MONEY, MONEY, TRANS, ACCEPT, VALI, FROM_BANK_COMMENT from %3 (NOLOCK) where FID = :FID ");
    return branch.arg(QString(), QStringLiteral("0"), QStringLiteral("SOCIAL_PRC_BANK_NEW"),
                      QStringLiteral(" as INFO"), QStringLiteral(" as FID_VERSION"))
           + QStringLiteral("union ")
           + branch.arg(QStringLiteral("HISTORY"), QStringLiteral("FID_VERSION"),
                        QStringLiteral("SOCIAL_PRC_BANK_NEW_HISTORY"), QString(), QString())
           + QStringLiteral("union ")
           + branch.arg(QStringLiteral("HISTORY R"), QStringLiteral("FID_VERSION"),
                        QStringLiteral("SOCIAL_PRC_BANK_NEW_RECALC_HISTORY"), QString(), QString());
}

QString bankHistoryStatement()
{
    const QString branch = QStringLiteral(
        "select '%1'%4, FID, %2%5, OP_DATE, MONEY, TRANS, ACCEPT, VALI, CALCULATED, COMMENT, FROM_BANK_COMMENT "
        "from %3 (NOLOCK) where FID = :FID ");
    // The closing order by sorts the whole union by the first branch's column names. Current rows,
    // at version 0, therefore come after any higher history version, and within a version the
    // newest OP_DATE comes first.
    return branch.arg(QString(), QStringLiteral("0"), QStringLiteral("SOCIAL_PRC_BANK_NEW_DETAIL"),
                      QStringLiteral(" as INFO"), QStringLiteral(" as FID_VERSION"))
           + QStringLiteral("union ")
           + branch.arg(QStringLiteral("HISTORY"), QStringLiteral("FID_VERSION"),
                        QStringLiteral("SOCIAL_PRC_BANK_NEW_DETAIL_HISTORY"), QString(), QString())
           + QStringLiteral("union ")
           + branch.arg(QStringLiteral("HISTORY R"), QStringLiteral("FID_VERSION"),
                        QStringLiteral("SOCIAL_PRC_BANK_NEW_DETAIL_RECALC_HISTORY"), QString(), QString())
           + QStringLiteral("order by FID_VERSION desc, OP_DATE desc ");
}

QString newScoreStatement()
{
    // Returns up to three one-column rows. A NULL SCORE_BEFORE_RECALC prints as 0 and the DOC_DATE
    // follows it with no separator. Style 111 formats the accrual date as yyyy/mm/dd.
    return QStringLiteral(
        "select 'FAMILY_SCORE: ' + CONVERT(varchar(50), FAMILY_SCORE) as INFO "
        "from FAMILY_DATA (NOLOCK) where FID = :FID "
        "union "
        "select 'SCORE_BEFORE_RECALC: ' + CONVERT(varchar(10), ISNULL(SCORE_BEFORE_RECALC, 0)) "
        "+ ISNULL(CONVERT(varchar(25), DOC_DATE), '') "
        "from FAMILY_DATA (NOLOCK) where FID = :FID "
        "union "
        "select 'REAL_ACCR_DATE: ' + CONVERT(varchar(10), dbo.fn_get_accr_date_alt2(FID, ADT, REGION_ID, FAMILY_SCORE), 111) "
        "from FAMILY_DATA (NOLOCK) where FID = :FID ");
}

// ---- the summary ---------------------------------------------------------------------------

// Legacy-encoded texts of the summary (the font the summary names draws them as Georgian;
// the document carries them in Unicode Georgian).
const char16_t *const kTitle = u"ÓÏÝÉÀËÖÒÀÃ ÃÀÖÝÅÄËÉ ÏãÀáÄÁÉÓ ÌÏÍÀÝÄÌÈÀ ÄÒÈÉÀÍ ÁÀÆÀÛÉ ÃÀÝÖËÉ ÉÍ×ÏÒÌÀÝÉÀ";
// The order of these labels matches the values array in writeFamilySummary index by index. Index 8
// has no value.
const char16_t *const kLabels[] = {
    u"ÏãÀáÉÓ ÓÀÉÃÄÍÔÉ×ÉÊÀÝÉÏ ÊÏÃÉ: ",
    u"ÏãÀáÉÓ ÌÉÓÀÌÀÒÈÉ (ÃÄÊËÀÒÀÝÉÉÓ ÌÉáÄÃÅÉÈ): ",
    u"ÏãÀáÉÓ Ö×ËÄÁÀÌÏÓÉËÉ ßÀÒÌÏÌÀÃÂÄÍÄËÉ: ",
    u"ÂÀÍÀÝáÀÃÉÓ ÛÄÌÏÔÀÍÉÓ ÈÀÒÉÙÉ: ",
    u"ÂÀÍÀÝáÀÃÉÓ ÂÄÍÄÒÀÝÉÉÓ ÈÀÒÉÙÉ: ",
    u"ÛÄÅÓÄÁÖËÉ ÃÄÊËÀÒÀÝÉÄÁÉÓ ÏÃÄÍÏÁÀ: ",
    u"ÃÄÊËÀÒÀÝÉÄÁÉÓ ÛÄÅÓÄÁÉÓ ÈÀÒÉÙÄÁÉ (ÌÉÌÃÉÍÀÒÄÝ ÃÀ ÉÓÔÏÒÉÀÝ) : ",
    u"ÓÀÒÄÉÔÉÍÂÏ ØÖËÄÁÉ (ÌÉÌÃÉÍÀÒÄÝ ÃÀ ÉÓÔÏÒÉÀÝ) : ",
    u"ÀÒÉÓ ÈÖ ÀÒÀ ÙÉÒÓÄÖËÉ ÃÀÓÀßÚÉÓÉÓ ÐÒÏÂÒÀÌÉÓ ÌÏÍÀßÉËÄ: ",
    u"ÓÀÀÒÓÄÁÏ ÛÄÌßÄÏÁÉÓ ÌÉÌÙÄÁÉ (ÓÀÒÄÉÔÉÍÂÏ ØÖËÉÃÀÍ ÂÀÌÏÌÃÉÍÀÒÄ) : ",
};

// fnVarToStr gives the field's value as text, and fnGeoToUnicode converts it to Unicode Georgian.
QString unicodeText(const Field &f)
{
    return fnGeoToUnicode(fnVarToStr(f));
}

// Besides testing the data set, this moves it to its first row, so callers read the first row
// right after a true result.
bool atFirstRow(ClientDataSet *ds)
{
    if (!ds || !ds->isActive() || ds->isEmpty())
        return false;
    ds->First();
    return true;
}

} // namespace

QString infoSetName(InfoSet set)
{
    switch (set) {
    case InfoSet::Applications: return QStringLiteral("cdsApplications");
    case InfoSet::AppErrors: return QStringLiteral("cdsAppErrors");
    case InfoSet::Decl: return QStringLiteral("cdsDecl");
    case InfoSet::FamilyData: return QStringLiteral("cdsFamily_Data");
    case InfoSet::FamDatBad: return QStringLiteral("cdsFamDatBad");
    case InfoSet::Danishvna: return QStringLiteral("cdsDanishvna");
    case InfoSet::DanErrInfo: return QStringLiteral("cdsDanErrInfo");
    case InfoSet::Bank: return QStringLiteral("cdsBank");
    case InfoSet::BankHistory: return QStringLiteral("cdsBankHistory");
    case InfoSet::NewScore: return QStringLiteral("cdsNewScore");
    }
    return {};
}

QString infoStatement(InfoSet set)
{
    switch (set) {
    case InfoSet::Applications: return applicationsStatement();
    case InfoSet::AppErrors: return appErrorsStatement();
    case InfoSet::Decl: return declStatement();
    case InfoSet::FamilyData: return familyDataStatement();
    case InfoSet::FamDatBad: return famDatBadStatement();
    case InfoSet::Danishvna: return danishvnaStatement();
    case InfoSet::DanErrInfo: return danErrInfoStatement();
    case InfoSet::Bank: return bankStatement();
    case InfoSet::BankHistory: return bankHistoryStatement();
    case InfoSet::NewScore: return newScoreStatement();
    }
    return {};
}

QString extractFileName(const QString &folder, const QString &fid, const QDateTime &moment)
{
    return QDir(folder).filePath(QStringLiteral("%1_%2.pdf").arg(fid, odf::TextDocument::fileStamp(moment)));
}

QString summaryFileName(const QString &folder, const QString &fid, const QDateTime &moment)
{
    return QDir(folder).filePath(QStringLiteral("%1_info_%2.odt").arg(fid, odf::TextDocument::fileStamp(moment)));
}

// Only consecutive duplicates are dropped, and each kept date is followed by three spaces. For
// example, A, A, B, A gives "A   B   A   ".
QString joinDeclarationDates(const QStringList &dates)
{
    QString out;
    QString previous;
    bool first = true;
    for (const QString &d : dates) {
        // Without first, a leading empty date would equal the empty previous and be skipped.
        if (!first && d == previous)
            continue;
        out += d + QStringLiteral("   ");
        previous = d;
        first = false;
    }
    return out;
}

// Each data set is read only when it is active and not empty. Otherwise the field keeps its
// default, so a missing data set leaves empty text, a count of 0 or false.
FamilySummary readFamilySummary(const QString &fidText, ClientDataSet *bank, ClientDataSet *decl,
                                ClientDataSet *applications, ClientDataSet *familyData)
{
    FamilySummary s;
    s.fid = fidText;
    if (atFirstRow(bank))
        s.allowanceReceiver = bank->FieldByName(QStringLiteral("FID_VERSION")).asInteger() == 0;
    if (atFirstRow(decl)) {
        QStringList parts;
        for (const char *col : {"ZIP_CODE", "CITY", "REGION", "GOVERNMENT", "VILLAGE", "ADDRESS", "ADDRESS_NO",
                                "HOME_1", "HOME_2"})
            parts << unicodeText(decl->FieldByName(QString::fromLatin1(col)));
        // Empty parts still add a space, so gaps can remain inside the address. Only the ends are
        // trimmed.
        s.address = parts.join(QLatin1Char(' ')).trimmed();
        // The representative is the first declaration row's owner, written last name first. For a
        // FORMA 3 row this is FAMILY_OWNER alone.
        s.representative = (unicodeText(decl->FieldByName(QStringLiteral("FO_LAST_NAME"))) + QLatin1Char(' ')
                            + unicodeText(decl->FieldByName(QStringLiteral("FO_FIRST_NAME"))))
                               .trimmed();
        QStringList dates;
        // The loop walks every declaration row, current and historical. The return to First
        // afterwards leaves the data set where atFirstRow put it.
        for (; !decl->Eof(); decl->Next())
            dates << fnVarToStr(decl->FieldByName(QStringLiteral("VISIT_DATE")));
        s.declarationDates = joinDeclarationDates(dates);
        decl->First();
    }
    if (atFirstRow(applications)) {
        s.applicationDate = fnVarToStr(applications->FieldByName(QStringLiteral("ADT")));
        s.generationDate = fnVarToStr(applications->FieldByName(QStringLiteral("GEN_DATE")));
    }
    if (atFirstRow(familyData)) {
        // The count is all family data rows, current and history alike. The loop that follows
        // joins every row's score with three spaces.
        s.declarationCount = familyData->RecordCount();
        for (; !familyData->Eof(); familyData->Next())
            s.scores += fnVarToStr(familyData->FieldByName(QStringLiteral("LEGAL_FAMILY_SCORE"))) + QStringLiteral("   ");
        familyData->First();
    }
    return s;
}

QStringList familySummaryLabels()
{
    // The title comes first, followed by the ten labels without their trailing ": " spacing.
    QStringList out{fnGeoToUnicode(QString::fromUtf16(kTitle))};
    for (const char16_t *label : kLabels)
        out << fnGeoToUnicode(QString::fromUtf16(label)).trimmed();
    return out;
}

void writeFamilySummary(odf::TextDocument &doc, const FamilySummary &s)
{
    const QString font = QStringLiteral("Courier New Ge");
    doc.setFont(font, 24);
    doc.setBold(true);
    doc.setAlignment(Qt::AlignHCenter);
    doc.typeText(fnGeoToUnicode(QString::fromUtf16(kTitle)));
    doc.typeParagraph();

    doc.setFontSize(12);
    doc.setBold(false);
    doc.setAlignment(Qt::AlignLeft);
    // The fifteen empty paragraphs push the labelled lines down the page below the title.
    for (int i = 0; i < 15; ++i)
        doc.typeParagraph();

    // The entries line up with kLabels. Index 8 is deliberately empty, and the allowance entry is
    // "YES" or "No".
    const QString values[] = {
        s.fid,
        s.address,
        s.representative,
        s.applicationDate,
        s.generationDate,
        QString::number(s.declarationCount),
        s.declarationDates,
        s.scores,
        QString(),   // decent-start programme: no data on participants, so nothing is asserted
        s.allowanceReceiver ? QStringLiteral("YES") : QStringLiteral("No"),
    };
    // Each line is the label and a tab in plain type, followed by the underlined value. The
    // underline is switched off before the next label.
    for (int i = 0; i < 10; ++i) {
        doc.typeText(fnGeoToUnicode(QString::fromUtf16(kLabels[i])) + QLatin1Char('\t'));
        doc.setUnderline(true);
        doc.typeText(values[i]);
        doc.setUnderline(false);
        doc.typeParagraph();
    }
}

} // namespace zvk::familyinfo
