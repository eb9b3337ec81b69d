/*
 * Builds, without widgets, the SQL of the non-confirmed applications window and the refusal
 * letter. kindQuery gives each list kind a query that stops inside its WHERE clause.
 * appInfoStatement then appends the area condition (choosing the column through areaColumn) and an
 * optional :FID condition. For kind 4 rows, refusalMembersStatement supplies the members and
 * writeRefusalLetter types the document from a filled RefusalLetter; markLetterStatement and
 * letterWritten set and read the letter bit in IS_PRINTED. The two configurable paragraphs come
 * from AppConfig and fall back to built-in wording.
 */
#include "AppInfoLogic.h"

#include "AppConfig.h"
#include "ClientDataSet.h"
#include "TextDocument.h"

#include <QDir>

namespace zvk::familyinfo {

namespace {

// The query and the column names for one list kind. The default-constructed value, with all
// strings empty, is what kindQuery returns for kinds that have no case.
struct KindQuery {
    QString sql;      ///< ends inside a WHERE clause, so conditions follow with "and"
    QString areaCol;  ///< column of the area condition (kinds 10 and 11: see areaColumn)
    QString fidCol;
};

// Legacy-encoded texts of kind 0's ErrInfo: a member over 16 without an identity document,
// a member's personal number in another application, in a declaration.
const char16_t kErrOver16[] = u"16 ßÄËÓ ÂÀÃÀÝÉËÄÁÖËÉ ÏãÀáÉÓ ÝÄÅÒÉ ÐÉÒÀÃÏÁÉÓ ÂÀÒÄÛÄ! ";
const char16_t kErrDupApp[] = u"ÏãÀáÉÓ ßÄÅÒÉÓ ÐÉÒÀÃÉ ÍÏÌÒÉÓ ÃÖÁËÉÒÄÁÀ ÓáÅÀ ÂÀÍÀÝáÀÃÛÉ! ";
const char16_t kErrDupDecl[] = u"ÏãÀáÉÓ ßÄÅÒÉÓ ÐÉÒÀÃÉ ÍÏÌÒÉÓ ÃÖÁËÉÒÄÁÀ ÃÄÊËÀÒÀÝÉÀÛÉ! ";

// Each kind accepted by appInfoKindHasList (0, 3, 4, 5, 6, 8, 9, 10 and 11) has a case here. Kinds
// 1, 2 and 7 fall to the default.
KindQuery kindQuery(int kind)
{
    switch (kind) {
    case 0:
        // Lists applications with no declaration or form 3 for the same FID (F.FID is null after
        // the left join), with the days since ADT. ErrInfo is 'OK ' only when FAMILY_STATE is
        // exactly 1, followed by the texts of bits 2, 4 and 8 in that order. For example, state 6
        // gives the first two texts, and state 3 gives only the first, without 'OK '.
        return {QStringLiteral(
                    "select A.FID, A.ADT, DATEDIFF(day, A.ADT, GETDATE()) as DAY_LEFT, P.[DATE] as GEN_DATE, "
                    "(case when A.FAMILY_STATE = 1 then 'OK ' else '' end) "
                    "+ (case when (A.FAMILY_STATE & 2) <> 0 then '%1' else '' end) "
                    "+ (case when (A.FAMILY_STATE & 4) <> 0 then '%2' else '' end) "
                    "+ (case when (A.FAMILY_STATE & 8) <> 0 then '%3' else '' end) as ErrInfo "
                    "from FAMILY_APPLICATIONS A (NOLOCK) "
                    "left join (select FID, [DATE] from PRINTEDAPPLICATIONS (NOLOCK) "
                    "union select FID, [DATE] from PRINTEDAPPLICATIONS_ERRORS (NOLOCK)) P on P.FID = A.FID "
                    "left join (select FID from DECLARATIONS (NOLOCK) union select FID from DECLARATIONS_V2 (NOLOCK) "
                    "union select FID from DECLARATIONS_V2_ARC (NOLOCK) union select FID from DECLARATIONS_ARC (NOLOCK) "
                    "union select FID from FORM_3 (NOLOCK)) F on F.FID = A.FID "
                    "where F.FID is null ")
                    .arg(QString::fromUtf16(kErrOver16), QString::fromUtf16(kErrDupApp), QString::fromUtf16(kErrDupDecl)),
                QStringLiteral("A.REGION_ID"), QStringLiteral("A.FID")};
    case 3:
        // Takes the highest history version per FID and region. V1 history contributes only
        // REC_VERSION 3 rows whose FID has no V2 history. The join reaches the district through
        // the communication centre; archived applications supply the first seven FID characters as
        // CCID. X holds the latest NEW = 1 deletion date, and FIDs still present in any
        // declaration table or form 3 are dropped.
        return {QStringLiteral(
                    "select distinct H.FID, H.REGION_ID, X.OP_DATE, DATEDIFF(day, X.OP_DATE, GETDATE()) as DAY_LEFT, "
                    "DD.DESCRIP as DISTRICT "
                    "from (select FID, REGION_ID, max(FID_VERSION) as FID_VERSION from DECLARATIONS_HISTORY (NOLOCK) "
                    "where REC_VERSION = 3 and FID not in (select FID from DECLARATIONS_V2_HISTORY (NOLOCK)) "
                    "group by FID, REGION_ID "
                    "union select FID, REGION_ID, max(FID_VERSION) from DECLARATIONS_V2_HISTORY (NOLOCK) "
                    "group by FID, REGION_ID) H "
                    "inner join (select FID, CCID from FAMILY_APPLICATIONS (NOLOCK) "
                    "union select FID, LEFT(FID, 7) from APPLICATIONS2_ARC (NOLOCK) "
                    "union select FID, LEFT(FID, 7) from APPLICATIONS_V3_ARC (NOLOCK)) C on C.FID = H.FID "
                    "inner join COMUNIC_CENTERS K (NOLOCK) on K.CCID = C.CCID "
                    "inner join DISTRICTS DD (NOLOCK) on DD.DID = K.RID "
                    "left join (select FID, max(OP_DATE) as OP_DATE from FIDS_FOR_DELETE (NOLOCK) where NEW = 1 "
                    "group by FID) X on X.FID = H.FID "
                    "where not exists (select 1 from DECLARATIONS Q (NOLOCK) where Q.FID = H.FID) "
                    "and not exists (select 1 from DECLARATIONS_ARC Q (NOLOCK) where Q.FID = H.FID) "
                    "and not exists (select 1 from DECLARATIONS_V2 Q (NOLOCK) where Q.FID = H.FID) "
                    "and not exists (select 1 from DECLARATIONS_V2_ARC Q (NOLOCK) where Q.FID = H.FID) "
                    "and not exists (select 1 from FORM_3 Q (NOLOCK) where Q.FID = H.FID) "),
                QStringLiteral("H.REGION_ID"), QStringLiteral("H.FID")};
    case 4:
        // The fixed condition STATE <> 0 is what lets the appended conditions start with "and".
        return {QStringLiteral("select * from APPLICATIONS_V3_ARC (NOLOCK) where STATE <> 0 "),
                QStringLiteral("REGION_ID"), QStringLiteral("FID")};
    case 5:
        // Printed V3 applications still in the V3 archive that have no declaration visited on or
        // after DOC_DATE, no form 3, and no social agent act on or after DOC_DATE. DEL_DATE is the
        // latest NEW > 0 deletion after the print date, or NULL when there is none.
        return {QStringLiteral(
                    "select DATEDIFF(day, P.DOC_DATE, GETDATE()) as DAY_FROM_ADT, "
                    "DATEDIFF(day, P.[DATE], GETDATE()) as DAY_FROM_GEN_DATE, "
                    "(select max(R.OP_DATE) from FIDS_FOR_DELETE R (NOLOCK) "
                    "where R.FID = P.FID and R.NEW > 0 and R.OP_DATE > P.[DATE]) as DEL_DATE, P.* "
                    "from PRINTEDAPPLICATIONS_V3 P (NOLOCK) "
                    "where exists (select 1 from APPLICATIONS_V3_ARC A (NOLOCK) where A.FID = P.FID) "
                    "and not exists (select 1 from DECLARATIONS_V2 Q (NOLOCK) where Q.FID = P.FID and Q.VISIT_DATE >= P.DOC_DATE) "
                    "and not exists (select 1 from DECLARATIONS_V2_ARC Q (NOLOCK) where Q.FID = P.FID and Q.VISIT_DATE >= P.DOC_DATE) "
                    "and not exists (select 1 from DECLARATIONS_V3_ARC Q (NOLOCK) where Q.FID = P.FID and Q.VISIT_DATE >= P.DOC_DATE) "
                    "and not exists (select 1 from FORM_3 Q (NOLOCK) where Q.FID = P.FID) "
                    "and not exists (select 1 from SOCIAL_AGENT_CERILOBITI_AQTI T (NOLOCK) "
                    "where T.FID = P.FID and T.OP_DATE >= P.DOC_DATE) "),
                QStringLiteral("P.DIST"), QStringLiteral("P.FID")};
    case 6:
        // Assignment printouts in REC_STATE 0 that have neither a SOCIAL_PRC row nor a form 2
        // entry in SOCIALS_PRN_WITHOUT_PRC.
        return {QStringLiteral(
                    "select A.* from SOCIALS_PRN A (NOLOCK) where A.REC_STATE = 0 "
                    "and not exists (select 1 from SOCIAL_PRC C (NOLOCK) where C.FID = A.FID) "
                    "and not exists (select 1 from SOCIALS_PRN_WITHOUT_PRC W (NOLOCK) where W.FID = A.FID and W.FORM = 2) "),
                QStringLiteral("A.REGION_ID"), QStringLiteral("A.FID")};
    case 8:
        // "where 0 = 0" gives the appended "and" conditions a clause to join. Kinds 10 and 11 rely
        // on the same trick.
        return {QStringLiteral("select * from vDecl2YearPrintManager_201307 (NOLOCK) where 0 = 0 "),
                QStringLiteral("REGION_ID"), QStringLiteral("FID")};
    case 9:
        // The visit view joins only visited rows (STATE 10), which the filter below excludes:
        // its columns stay empty, as the list has always shown them.
        return {QStringLiteral(
                    "select G.*, V.VISIT_DATE, V.STATUS, F.* "
                    "from dbo.CONTROL_FIDS_VURT G (NOLOCK) "
                    "inner join PRINTEDCONTROL_V2 F (NOLOCK) on F.FID = G.FID and G.IN_DATE = F.[DATE] "
                    "left join dbo.VW_CONTROL_FIDS_VURT_VISIT_DATE V (NOLOCK) on V.FID = G.FID and G.STATE = 10 "
                    "and DATEADD(day, 1, V.REC_DATE) > G.OP_DATE "
                    "where G.SOURCE_TYPE = 1 and G.OP_DATE is null and G.STATE < 10 "
                    "and not exists (select 1 from SOCIAL_AGENT_CERILOBITI_AQTI T (NOLOCK) "
                    "where T.FID = G.FID and T.OP_DATE > F.[DATE]) "),
                QStringLiteral("F.DIST"), QStringLiteral("G.FID")};
    case 10:
        // The area column is left empty on purpose, because areaColumn picks it from the area
        // number for these two kinds.
        return {QStringLiteral("select G.* from dbo.VW_APP_V2_FOR_GENERATION G (NOLOCK) where 0 = 0 "),
                QString(), QStringLiteral("G.FID")};
    case 11:
        return {QStringLiteral("select G.* from dbo.VW_APP_V3_FOR_GENERATION G (NOLOCK) where 0 = 0 "),
                QString(), QStringLiteral("G.FID")};
    default:
        return {};
    }
}

// For kinds 10 and 11, 25 gives G.DIST and 7 gives G.REGION_ID. Every other kind uses its fixed
// column.
QString areaColumn(int kind, int areaId, const KindQuery &q)
{
    if (kind == 10 || kind == 11)
        return areaId > 19 ? QStringLiteral("G.DIST") : QStringLiteral("G.REGION_ID");   // district or region
    return q.areaCol;
}

// The paragraphs the agency words itself (supplied with the deployment).
const char16_t kDefaultApplicationText[] =
    u"\tთქვენი ოჯახი %1 რიცხვში განაცხადით მიმართა სოციალური მომსახურების სააგენტოს %2 "
    u"განყოფილებას სოციალურად დაუცველი ოჯახების მონაცემთა ერთიან ბაზაში რეგისტრაციის მოთხოვნით.";
const char16_t kDefaultLegalGround[] =
    u"\tზემოაღნიშნულიდან გამომდინარე, „სოციალურად დაუცველი ოჯახების მონაცემთა ერთიანი ბაზის განაცხადის "
    u"ფორმის შესახებ“ ინსტრუქციის მე-4 თავის მე-8 პუნქტის „გ“ ქვეპუნქტის საფუძველზე თქვენი ოჯახის "
    u"განაცხადი არ დარეგისტრირდა სოციალურად დაუცველი ოჯახების მონაცემთა ერთიან ბაზაში.";

} // namespace

// Each caption's position equals its kind number, and there are kAppInfoKindCount of them, so the
// selector index can be passed directly as the kind.
QStringList appInfoKindCaptions()
{
    return {
        QStringLiteral("0 ყველა არარეაგირებული"),
        QStringLiteral("1 არარეაგირებული განაცხადები V2"),
        QStringLiteral("2 დაბრაკული განაცხადები"),
        QStringLiteral("3 არარეაგირებული წაშლილი დეკლარაციები"),
        QStringLiteral("4 გენერაციაში არ წასული განაცხადები V3"),
        QStringLiteral("5 არარეაგირებული განაცხადები V3"),
        QStringLiteral("6 არარეაგირებული დანიშვნები"),
        QStringLiteral("7 არარეაგირებულების სტატისტიკური ანგარიში"),
        QStringLiteral("8 4 წლიანი დეკლარაციები"),
        QStringLiteral("9 არარეაგირებული კონტროლის დეკლარაციები"),
        QStringLiteral("10 გენერაცია V2"),
        QStringLiteral("11 გენერაცია V3"),
    };
}

bool appInfoKindSelectable(int kind)
{
    return kind >= 0 && kind < kAppInfoKindCount && kind != 0 && kind != 1 && kind != 2 && kind != 7;
}

bool appInfoKindHasList(int kind)
{
    return kind >= 0 && kind < kAppInfoKindCount && kind != 1 && kind != 2 && kind != 7;
}

// Area 5 on kind 4 appends "and (REGION_ID = 5 or REGION_ID / 100 = 5) ", where, with integer
// columns, 512 / 100 gives 5. Area 512 appends "and REGION_ID = 512 ". Kinds 10 and 11 always use
// equality. Area 0 adds no condition.
QString appInfoStatement(int kind, int areaId, bool withFid)
{
    if (!appInfoKindHasList(kind))
        return {};
    const KindQuery q = kindQuery(kind);
    QString sql = q.sql;
    if (areaId != 0) {
        const QString col = areaColumn(kind, areaId, q);
        // Rows carry department IDs (region * 100 + n); a region's node covers its departments.
        if (kind != 10 && kind != 11 && areaId < 100)
            sql += QStringLiteral("and (%1 = %2 or %1 / 100 = %2) ").arg(col).arg(areaId);
        else
            sql += QStringLiteral("and %1 = %2 ").arg(col).arg(areaId);
    }
    if (withFid)
        sql += QStringLiteral("and %1 = :FID ").arg(q.fidCol);
    return sql;
}

QString refusalMembersStatement()
{
    // A FID can have several archived V3 applications, so the members are grouped by application
    // (REC_ID) and kept in their item order within each.
    return QStringLiteral(
        "select M.FIRST_NAME, M.LAST_NAME, M.PID, M.PERSON_STATE_TEXT "
        "from APPLICATIONS_V3_FAMILY_MEMBERS_ARC M (NOLOCK) "
        "inner join APPLICATIONS_V3_ARC A (NOLOCK) on A.REC_ID = M.REC_ID "
        "where A.FID = :FID and M.PERSON_STATE <> 0 "
        "order by M.REC_ID, M.ITEM_NO");
}

QString markLetterStatement()
{
    // The bitwise OR sets kLetterWrittenBit and leaves the other IS_PRINTED bits alone, so running
    // it twice changes nothing. It marks every archived V3 row of the FID.
    return QStringLiteral("update APPLICATIONS_V3_ARC set IS_PRINTED = IS_PRINTED | 32 where FID = :FID ");
}

bool letterWritten(const QVariant &isPrinted)
{
    // An invalid or NULL variant, or one that does not convert to an integer, counts as no letter.
    // For example, 33 gives true and 31 gives false.
    if (!isPrinted.isValid() || isPrinted.isNull())
        return false;
    bool ok = false;
    const qint64 v = isPrinted.toLongLong(&ok);
    return ok && (v & kLetterWrittenBit) != 0;
}

QString letterFileName(const QString &folder, const QString &fid, const QDateTime &moment)
{
    // QDir::filePath inserts the separator between the folder and the name.
    return QDir(folder).filePath(QStringLiteral("%1_letter_%2.odt").arg(fid, odf::TextDocument::fileStamp(moment)));
}

QString refusalApplicationText()
{
    return AppConfig::current().value(QStringLiteral("REFUSAL_LETTER_APPLICATION"),
                                      QString::fromUtf16(kDefaultApplicationText));
}

QString refusalLegalGroundText()
{
    return AppConfig::current().value(QStringLiteral("REFUSAL_LETTER_LEGAL_GROUND"),
                                      QString::fromUtf16(kDefaultLegalGround));
}

void writeRefusalLetter(odf::TextDocument &doc, const RefusalLetter &l)
{
    // Settings set here persist until changed, so the alignment and bold are reset explicitly
    // before each block that needs different ones.
    doc.setFont(QStringLiteral("Sylfaen"), 12);
    doc.typeText(QStringLiteral("#_______"));
    doc.typeParagraph();

    doc.setAlignment(Qt::AlignRight);
    doc.typeText(QStringLiteral("მოქალაქე ") + l.firstName + QLatin1Char(' ') + l.lastName
                 + QStringLiteral(" ოჯახის საიდენტიფიკაციო ნომერი: ") + l.fid);
    doc.typeParagraph();
    doc.typeText(QStringLiteral("მცხოვრებს ") + l.addressParts.join(QLatin1Char(' ')));
    doc.typeParagraph();

    doc.setAlignment(Qt::AlignJustify);
    QString application = refusalApplicationText();
    // replace substitutes every occurrence of each placeholder. A configured text that lacks one
    // is typed unchanged.
    application.replace(QStringLiteral("%1"), formatDate(l.docDate));
    application.replace(QStringLiteral("%2"), l.region);
    doc.typeText(application);
    doc.typeParagraph();

    doc.setAlignment(Qt::AlignLeft);
    doc.typeText(QStringLiteral(
        "\tთქვენი ოჯახის განაცხადის დამუშავების შედეგად დადგინდა რომ  ქვემოთ ჩამოთვლილი წევრ(ებ)ი "
        "უკვე რეგისტრირებულია მონაცემთა ბაზაში, ვინაიდან იგი მითითებულ იყო სხვა განაცხადში (დეკლარაციაში)."));
    doc.typeParagraph();

    // The indent applies only to the member lines and is reset to 0, 0 after the loop. With no
    // members, only the indent changes and no line is typed.
    doc.setIndents(36, -36);
    for (const RefusalMember &m : l.members) {
        doc.setBold(true);
        // Only the name, PID and tab are bold; the member's state text that follows is typed in
        // the normal weight.
        doc.typeText(m.firstName + QLatin1Char(' ') + m.lastName + QLatin1Char(' ') + m.pid + QStringLiteral(": \t"));
        doc.setBold(false);
        doc.typeText(m.stateText);
        doc.typeParagraph();
    }

    doc.setIndents(0, 0);
    doc.setAlignment(Qt::AlignJustify);
    doc.typeText(refusalLegalGroundText());
    doc.typeParagraph();
    doc.setAlignment(Qt::AlignLeft);
    // An empty paragraph separates the legal ground from the signature line.
    doc.typeParagraph();
    doc.typeText(QStringLiteral("რაიონული განყოფილების ") + QStringLiteral("   ცენტრის უფროსი:"));
}

} // namespace zvk::familyinfo
