/*
 * Builds the print layouts of the generation reports in code. templateDefs describes each of the
 * thirteen templates as a TemplateDef holding names, data sets, a heading and column lists. build
 * turns one TemplateDef into a GenerationReport whose definition has a title page, a page header
 * and footer, group totals, a summary and, when member columns exist, an indented member detail
 * joined on REC_ID. The template names are the ones reportNameFor returns. Nothing is cached:
 * every generationReport call rebuilds the whole list and then builds the matching entry.
 */
#include "GenerationReports.h"

namespace zvk::family {

using namespace zvk::report;

namespace {

// U and L are short names for the two encodings most texts use; Legacy is written out in full
// where it is used.
const TextEncoding U = TextEncoding::Unicode;
const TextEncoding L = TextEncoding::LatinKeyed;

// Legacy-encoded fixed texts of every template.
const QString kPostalIndex = QStringLiteral("ÓÀ×ÏÓÔÏ ÉÍÃÄØÓÉ:");   // საფოსტო ინდექსი:
const QString kTotal = QStringLiteral("ÓÖË");                        // სულ

// One template's description. masterSet and detailSet name the data sets the report reads.
// regionField and dateField name the columns printed as region and generation date.
// memberOrientation affects only the member detail design.
struct TemplateDef {
    QString name;
    QString masterSet;
    QString detailSet;
    QString regionField = QStringLiteral("REGION");
    QString dateField = QStringLiteral("DATE");
    bool governmentGroups = false;           // a single group on REGION_ID
    QString heading;                         // literal part of the heading with tokens
    TextEncoding headingEncoding = U;
    QList<TableColumn> familyColumns;
    QList<TableColumn> memberColumns;
    QPageLayout::Orientation memberOrientation = QPageLayout::Portrait;
};

// Heading encoding defaults to Unicode; the older templates pass L for their transliterated
// headings.
TableColumn col(const QString &heading, const QString &value, double weight, TextEncoding enc = U)
{
    TableColumn c;
    c.heading = heading;
    c.value = value;
    c.weight = weight;
    c.headingEncoding = enc;
    return c;
}

ReportFont font(double size, bool bold = false)
{
    ReportFont f;
    f.family = QStringLiteral("DejaVu Sans Condensed");
    f.pointSize = size;
    f.bold = bold;
    return f;
}

// Every text item is created single-line, with wordWrap off. The caller gives the rectangle in the
// definition's units, plus the encoding, the font and an alignment that defaults to left,
// vertically centred.
TextItem text(const QRectF &r, const QString &t, TextEncoding enc, const ReportFont &f,
              Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    TextItem i;
    i.rect = r;
    i.text = t;
    i.encoding = enc;
    i.font = f;
    i.align = align;
    i.wordWrap = false;
    return i;
}

GenerationReport build(const TemplateDef &s)
{
    GenerationReport out;
    out.masterSet = s.masterSet;
    out.detailSet = s.detailSet;
    ReportDefinition &d = out.definition;
    d.name = s.name;
    // Every template prints landscape; only the member detail can be designed portrait, through
    // memberOrientation.
    d.orientation = QPageLayout::Landscape;
    d.masterDataSet = s.masterSet;
    // Both title variables are declared empty in the GENS category, so headings such as
    // [REP_TITLE] refer to a declared variable.
    d.variableCategory = QStringLiteral(" GENS");
    d.variables.insert(QStringLiteral("R_TITLE"), QString());
    d.variables.insert(QStringLiteral("REP_TITLE"), QString());
    // Every horizontal position below is measured against this content width, so right-aligned and
    // full-width items follow the page size.
    const double w = d.contentWidth();

    // Page 1: the region's name alone.
    d.title.height = 60;
    // The title band shows only the region field, e.g. [REGION_NAME] for the control and
    // government templates.
    TextItem title = text(QRectF(0, 40, w, 20), QStringLiteral("[%1]").arg(s.regionField), U, font(24, true),
                          Qt::AlignHCenter | Qt::AlignVCenter);
    d.title.items.append(title);

    // Page header: postal index, region and district, heading, column headings.
    Band &ph = d.pageHeader;
    ph.items.append(text(QRectF(0, 0, 45, 6), kPostalIndex, TextEncoding::Legacy, font(10, true)));
    ph.items.append(text(QRectF(45, 0, 30, 6), QStringLiteral("[ZIP_CODE]"), U, font(10, true)));
    ph.items.append(text(QRectF(80, 0, w - 80, 6), QStringLiteral("[%1] / [DISTRICT]").arg(s.regionField), U,
                         font(10, true), Qt::AlignRight | Qt::AlignVCenter));
    ph.items.append(text(QRectF(0, 7, w, 7), s.heading, s.headingEncoding, font(12, true),
                         Qt::AlignHCenter | Qt::AlignVCenter));
    Band rowBand;
    // addTableColumns adds the column headings to the page header and fills rowBand with the value
    // cells; that row band then becomes the master data band, one row per family.
    addTableColumns(ph, rowBand, s.familyColumns, 0, w, font(8, true), font(8), 16, 10, 5);
    // The header ends at 27, below the heading row that spans 7 to 14, leaving room for the column
    // headings added just above.
    ph.height = 26 + 1;
    d.masterData = rowBand;

    // Page footer: generation date, postal index, page number.
    Band &pf = d.pageFooter;
    pf.height = 7;
    pf.items.append(text(QRectF(0, 1, 45, 6), QStringLiteral("generaciis TariRi"), L, font(8)));
    pf.items.append(text(QRectF(45, 1, 40, 6), QStringLiteral("[%1]").arg(s.dateField), U, font(8)));
    pf.items.append(text(QRectF(95, 1, 45, 6), kPostalIndex, TextEncoding::Legacy, font(8)));
    pf.items.append(text(QRectF(140, 1, 30, 6), QStringLiteral("[ZIP_CODE]"), U, font(8)));
    // The page number sits in the last 40 units, right-aligned, so it stays at the right edge
    // whatever the content width is.
    pf.items.append(text(QRectF(w - 40, 1, 40, 6), QStringLiteral("[Page] gverdi"), L, font(8),
                         Qt::AlignRight | Qt::AlignVCenter));

    // Groups: district, then postal code (or the single area group); each starts a new page
    // and numbers its pages from 1.
    auto footer = [&](const QString &valueField) {
        Band b;
        b.height = 7;
        // A group total reads kTotal followed by the group field and the count, e.g. kTotal + "
        // [ZIP_CODE]: [COUNT]". The whole item is encoded as Legacy.
        b.items.append(text(QRectF(0, 1, w, 6), kTotal + QStringLiteral(" [%1]: [COUNT]").arg(valueField),
                            TextEncoding::Legacy, font(9, true)));
        return b;
    };
    // Government templates get one group on REGION_ID. All others nest ZIP_CODE inside DISTRICT,
    // in that order, so postal codes are totalled within each district.
    if (s.governmentGroups) {
        GroupLevel g;
        // The total names the group's own value.
        g.field = QStringLiteral("REGION_ID");
        g.outlineText = QStringLiteral("[%1]").arg(s.regionField);
        g.footer = footer(QStringLiteral("REGION_ID"));
        d.groups = {g};
    } else {
        GroupLevel district;
        district.field = QStringLiteral("DISTRICT");
        district.outlineText = QStringLiteral("[DISTRICT]");
        district.footer = footer(QStringLiteral("DISTRICT"));
        GroupLevel zip;
        zip.field = QStringLiteral("ZIP_CODE");
        zip.outlineText = QStringLiteral("[ZIP_CODE]");
        zip.footer = footer(QStringLiteral("ZIP_CODE"));
        d.groups = {district, zip};
    }
    d.summary.height = 9;
    // The summary gives one total for the whole report, labelled with the region field.
    d.summary.items.append(text(QRectF(0, 2, w, 7), kTotal + QStringLiteral(" [%1]: [COUNT]").arg(s.regionField),
                                TextEncoding::Legacy, font(10, true)));

    // Members under each family, indented, with their own headings.
    if (!s.memberColumns.isEmpty()) {
        DetailReport det;
        det.dataSet = s.detailSet;
        // Members are matched to their family by equal REC_ID, the same key membersStatement
        // orders by.
        det.masterField = QStringLiteral("REC_ID");
        det.detailField = QStringLiteral("REC_ID");
        det.designOrientation = s.memberOrientation;
        const double indent = 12;
        // The table starts 12 units in and is w - 12 wide, so it ends at the same right edge as
        // the family columns.
        addTableColumns(det.header, det.data, s.memberColumns, indent, w - indent, font(7, true), font(7), 0, 10, 4.5);
        d.detail = det;
    }
    return out;
}

// Member columns shared by several templates.
QList<TableColumn> membersBase()
{
    return {col("#", "[ITEM_NO]", 0.4), col("პირადი #", "[PID]", 1.3), col("სახელი", "[FIRST_NAME]", 1.3),
            col("გვარი", "[LAST_NAME]", 1.5), col("დაბ.თარიღი", "[BIRTH_DATE]", 1.1)};
}
// Adds six payment and benefit columns to the five base columns, giving eleven.
QList<TableColumn> membersNew()
{
    return membersBase() + QList<TableColumn>{
        col("საარსებო შემწეობა", "[SOC_GADARICXVA]", 1), col("დევნილთა შემწეობა", "[DEVN_GADARICXVA]", 1),
        col("სახელმწიფო პენსია", "[PENS_GADARICXVA]", 1), col("ხელფასი / დანამატი", "[SHEM_CHARICXVA]", 1),
        col("სოც. პაკეტი", "[PENS_SOC_PAKETI]", 1), col("სახ.კომპენსაცია", "[PENS_SAX_KOMP]", 1)};
}
// Adds three more assistance columns to the eleven, giving fourteen.
QList<TableColumn> members20150520()
{
    return membersNew() + QList<TableColumn>{col("მინდობა", "[MINDOBA]", 1), col("რეინტეგრაცია", "[REINTEGRACIA]", 1),
                                             col("სხვა სოც.დახმარება", "[SOC_SXVA]", 1)};
}
QList<TableColumn> membersControlV2()
{
    // Last name before first name in the control lists.
    return {col("#", "[ITEM_NO]", 0.4), col("პირადი #", "[PID]", 1.3), col("გვარი", "[LAST_NAME]", 1.5),
            col("სახელი", "[FIRST_NAME]", 1.3), col("დაბ.თარიღი", "[BIRTH_DATE]", 1.1),
            col("საარსებო შემწეობა", "[SOC_GADARICXVA]", 1), col("დევნილთა შემწეობა", "[DEVN_GADARICXVA]", 1),
            col("სახელმწიფო პენსია", "[PENS_GADARICXVA]", 1), col("ხელფასი / დანამატი", "[SHEM_CHARICXVA]", 1)};
}

const QString kFamilyCode = QStringLiteral("ოჯახის კოდი");
const QString kAddress = QStringLiteral("მისამართი");
const QString kAuthorised = QStringLiteral("უფლებამოსილი პირი");
const QString kPhone = QStringLiteral("ტელ.");
const QString kAppType = QStringLiteral("გან.ტიპი");
const QString kAgent = QStringLiteral("სოც. აგენტი");
const QString kControlReason = QStringLiteral("კონტროლის მიზეზი");
const QString kVehicle = QStringLiteral("სატრანსპორტო საშუალების საკუთრება");
const QString kCarOwnership = QStringLiteral("მანქანის მფლობელობა");
const QString kCommunication = QStringLiteral("კომუნიკაციის ფორმა");
const QString kReregister = QStringLiteral("ხელახალი რეგისტრაცია");

// The result has six columns, or seven when withVehicle puts the vehicle column between the phone
// and the control reason.
QList<TableColumn> controlV2Family(bool withVehicle)
{
    QList<TableColumn> c{col(kFamilyCode, "[FID]", 1.1), col(kAddress, "[ADDR]", 3), col(kAuthorised, "[CONTAQT_PERSON]", 1.6),
                         col(kAgent, "[SACODE] - [SA_NAME]", 1.6), col(kPhone, "[PHONES]", 1.2)};
    if (withVehicle)
        c.append(col(kVehicle, "[VHL_COMMENT]", 1.4));
    c.append(col(kControlReason, "[CONTROL_REASON]", 1.8));
    return c;
}

// Each block builds one template; the order here is the order generationReportNames returns.
QList<TemplateDef> templateDefs()
{
    QList<TemplateDef> all;
    {
        TemplateDef s;
        s.name = "frxGenerations";
        s.masterSet = "frxGens";
        s.heading = "[REP_TITLE]";
        // Used for kinds 0 and 1. All headings are LatinKeyed, and ADDR and FAMILY_OWNER are among
        // that kind's legacy columns.
        s.familyColumns = {col("ojaxis kodi", "[FID]", 1.1, L), col("TariRi", "[ADT]", 0.8, L),
                           col("qalaqi | dasax. punqti | raioni | quCa | korpusi | bina | telefoni", "[ADDR]", 3.5, L),
                           col("uflebamosili piri", "[FAMILY_OWNER]", 1.6, L), col("ojaxis wevrebi:", "[FAMembers]", 3, L)};
        all.append(s);
    }
    {
        TemplateDef s;
        s.name = "frxControlGen";
        s.masterSet = "frxGens";
        // REGION_NAME is supplied by the DEPTS join in the control kind's families statement.
        s.regionField = "REGION_NAME";
        s.heading = "kontrolis generacia [ETAPI] / [DATE]";
        s.headingEncoding = L;
        s.familyColumns = {col("ojaxis kodi", "[FID]", 1.1, L), col("mizezi", "[CONTROL_REASONS]", 1.5, L),
                           col("misamarTi", "[FULL_ADDRESS]", 2.5, L), col("uflebamosili piri", "[FO_OLD_FO]", 1.6, L),
                           col("ojaxis wevrebi:", "[FAMILY_MEMBERS]", 2.6, L),
                           col("soc.agenti", "[SACODE] [FULL_NAME]", 1.4, L)};
        all.append(s);
    }
    {
        TemplateDef s;
        s.name = "frxGovGens1";
        s.masterSet = "frxGensGov";
        s.regionField = "REGION_NAME";
        // GEN_DATE matches kind 4's date column, and governmentGroups swaps the district and
        // postal groups for one REGION_ID group.
        s.dateField = "GEN_DATE";
        s.governmentGroups = true;
        s.heading = "[REP_TITLE] [GEN_DATE]";
        s.familyColumns = {col("ojaxis kodi", "[FID]", 1.1, L), col("misamarTi", "[FULL_ADDRESS]", 3, L),
                           col("uflebamosili piri", "[FO_NAME]", 1.6, L), col("dab.TariRi", "[BIRTH_DATE]", 0.9, L),
                           col("ojaxis wevrebi:", "[FAMILY_MEMBERS]", 0.9, L), col("statusi:", "[STATE]", 0.7, L)};
        all.append(s);
    }
    {
        TemplateDef s;
        s.name = "frxNewGen";
        s.masterSet = "frxNewGens";
        s.heading = "[REP_TITLE]";
        s.familyColumns = {col(kFamilyCode, "[FID]", 1.1), col("თარიღი", "[ADT]", 0.8), col(kAddress, "[ADDR]", 2.6),
                           col("ოჯახის უფროსი", "[FAMILY_OWNER]", 1.4), col(kAuthorised, "[CONTAQT_PERSON]", 1.4),
                           col("წევრები", "[COUNT_MEMBERS]", 0.6), col(kCommunication, "[COMMYNICATION_TYPE]", 1.3),
                           col(kAppType, "[GEN_TYPE]", 0.6), col(kPhone, "[PHONES]", 1.1),
                           col(kReregister, "[REREGISTER_TYPE]", 1.3)};
        all.append(s);
    }
    const QString v3Heading = QStringLiteral("გენერაცია V3");
    {
        TemplateDef s;
        s.name = "frxGenV3";
        s.masterSet = "frxNewGens";
        s.detailSet = "frxNewGensV3Details";
        s.heading = v3Heading;
        s.familyColumns = {col(kFamilyCode, "[FID]", 1.1), col(kAddress, "[ADDR]", 3), col("ოჯახის უფროსი", "[FAMILY_OWNER]", 1.5),
                           col(kCommunication, "[COMMYNICATION_TYPE]", 1.4), col(kAppType, "[GEN_TYPE]", 0.6),
                           col(kPhone, "[PHONES]", 1.2), col(kReregister, "[REREGISTER_TYPE]", 1.4)};
        s.memberColumns = membersBase() + QList<TableColumn>{col("საარსებო შემწეობა", "[SOC_GADARICXVA]", 1.2),
                                                             col("დევნილთა შემწეობა", "[DEVN_TEXT]", 1.6)};
        all.append(s);
    }
    {
        TemplateDef s;
        s.name = "frxGenV3_NEW";
        s.masterSet = "frxNewGens";
        s.detailSet = "frxNewGensV3Details";
        s.heading = v3Heading;
        s.familyColumns = {col(kFamilyCode, "[FID]", 1.1), col(kAddress, "[ADDR]", 3.2), col(kAuthorised, "[CONTAQT_PERSON]", 1.6),
                           col(kAppType, "[GEN_TYPE]", 0.6), col(kPhone, "[PHONES]", 1.2), col(kReregister, "[REREGISTER_TYPE]", 1.4)};
        s.memberColumns = membersNew();
        all.append(s);
    }
    {
        TemplateDef s;
        s.name = "frxGenV3_20150520";
        // Unlike the other V3 templates, this one reads its own main and detail data sets.
        s.masterSet = "frxDBNEW_20150520Main";
        s.detailSet = "frxDBNEW_20150520Det";
        s.heading = QStringLiteral("გენერაცია (v3_20150520)");
        s.familyColumns = {col(kFamilyCode + " / " + kAppType, "[FID] / [GEN_TYPE]", 1.3), col(kAddress, "[ADDR]", 3),
                           col(kAuthorised, "[CONTAQT_PERSON]", 1.6), col(kPhone, "[PHONES]", 1.2),
                           col(kCarOwnership, "[VHL_COMMENT]", 1.4), col(kCommunication, "[COMMYNICATION_TYPE]", 1.4)};
        s.memberColumns = members20150520();
        all.append(s);
    }
    {
        TemplateDef s;
        s.name = "frxControlV2";
        s.masterSet = "frxControlV2";
        s.detailSet = "frxControlV2Details";
        s.heading = QStringLiteral("კონტროლის გენერაცია ეტაპი [ETAPI]");
        s.familyColumns = controlV2Family(false);
        s.memberColumns = membersControlV2();
        all.append(s);
    }
    {
        TemplateDef s;
        s.name = "frxControlV2_NEW";
        s.masterSet = "frxControlV2_NEW";
        s.detailSet = "frxControlV2Details_NEW";
        s.heading = v3Heading;
        s.familyColumns = controlV2Family(true);
        s.memberColumns = membersNew();
        // The only template whose member detail is designed landscape.
        s.memberOrientation = QPageLayout::Landscape;
        all.append(s);
    }
    const QString fourYears = QStringLiteral("4 წლიანების გენერაცია");
    {
        TemplateDef s;
        s.name = "frx4Years";
        s.masterSet = "frx4Years";
        s.detailSet = "frx4YearsDetails";
        s.heading = fourYears;
        s.familyColumns = controlV2Family(false);
        s.memberColumns = membersControlV2();
        all.append(s);
    }
    {
        TemplateDef s;
        s.name = "frx4Years_NEW";
        // Shares its data sets with frx4Years but adds the vehicle column and uses the newer
        // member columns.
        s.masterSet = "frx4Years";
        s.detailSet = "frx4YearsDetails";
        s.heading = fourYears;
        s.familyColumns = controlV2Family(true);
        s.memberColumns = membersNew();
        all.append(s);
    }
    // Family columns shared by the last two templates: code, address, authorised person, agent and
    // phone.
    const QList<TableColumn> changeFamily{col(kFamilyCode, "[FID]", 1.1), col(kAddress, "[ADDR]", 3.2),
                                          col(kAuthorised, "[CONTAQT_PERSON]", 1.6), col(kAgent, "[SACODE] - [SA_NAME]", 1.6),
                                          col(kPhone, "[PHONES]", 1.2)};
    {
        TemplateDef s;
        s.name = "frxChangePerson";
        s.masterSet = "frxDBChangePerson";
        s.detailSet = "frxDBChangePersonDetails";
        s.heading = QStringLiteral("---- გენერაცია");
        s.familyColumns = changeFamily;
        // The change template appends a COMMENT column after the eleven newer member columns.
        s.memberColumns = membersNew() + QList<TableColumn>{col("კომენტარი", "[COMMENT]", 1.6)};
        all.append(s);
    }
    {
        TemplateDef s;
        s.name = "frxNEW_Gen201503";
        s.masterSet = "frxDBNEW_201503Main";
        s.detailSet = "frxDBNEW_201503Det";
        s.heading = QStringLiteral("---- გენერაცია");
        s.familyColumns = changeFamily;
        s.memberColumns = members20150520();
        all.append(s);
    }
    return all;
}

} // namespace

// Names come in templateDefs order; building the full list only to read the names costs a full
// rebuild on each call.
QStringList generationReportNames()
{
    QStringList names;
    for (const TemplateDef &s : templateDefs())
        names.append(s.name);
    return names;
}

// A linear search by exact name. An unknown or empty name gives a default-constructed
// GenerationReport.
GenerationReport generationReport(const QString &name)
{
    for (const TemplateDef &s : templateDefs())
        if (s.name == name)
            return build(s);
    return {};
}

} // namespace zvk::family
