// Generation kinds: the template chosen by kind and date, the statements per kind, and every
// template prepared over rows shaped like its table.

#include "GenerationKinds.h"
#include "GenerationReports.h"
#include "ReportEngine.h"

#include <QApplication>
#include <QtTest>

using namespace zvk::family;
using namespace zvk::report;

// Table-driven QtTest cases for the generation kinds. The `_data` slots add rows that the matching
// slots read back with QFETCH and compare against `reportNameFor`, `datesStatement`,
// `familiesStatement` and `membersStatement`. `everyTemplatePrepares` runs each name from
// `generationReportNames` through a `ReportEngine` over made-up rows.
class TestGenerationKinds : public QObject {
    Q_OBJECT
private slots:
    // Kind 6 switches template at exactly 2013-10-01 00:00 and again at 2015-05-26 00:00, so 23:59
    // on the day before still gets the older name. An invalid QDateTime, as when the dates list is
    // empty, gets the oldest name. Kinds 7 and 8 also switch by date, and the other kinds ignore
    // the date.
    void templateByKindAndDate_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QString>("report");
        // Midnight puts each threshold row on the first instant of the switching day.
        const QTime midnight(0, 0);
        QTest::newRow("v3 2013-09-30") << 6 << QDateTime(QDate(2013, 9, 30), QTime(23, 59)) << "frxGenV3";
        QTest::newRow("v3 2013-10-01 midnight") << 6 << QDateTime(QDate(2013, 10, 1), midnight) << "frxGenV3_NEW";
        QTest::newRow("v3 2015-05-25") << 6 << QDateTime(QDate(2015, 5, 25), QTime(18, 0)) << "frxGenV3_NEW";
        QTest::newRow("v3 2015-05-26 midnight") << 6 << QDateTime(QDate(2015, 5, 26), midnight) << "frxGenV3_20150520";
        QTest::newRow("v3 empty list") << 6 << QDateTime() << "frxGenV3";
        QTest::newRow("control v2 before") << 7 << QDateTime(QDate(2013, 9, 30), midnight) << "frxControlV2";
        QTest::newRow("control v2 threshold") << 7 << QDateTime(QDate(2013, 10, 1), midnight) << "frxControlV2_NEW";
        QTest::newRow("4 years before") << 8 << QDateTime(QDate(2013, 9, 30), midnight) << "frx4Years";
        QTest::newRow("4 years after") << 8 << QDateTime(QDate(2016, 1, 1), midnight) << "frx4Years_NEW";
        QTest::newRow("kind 0") << 0 << QDateTime(QDate(2010, 1, 1), midnight) << "frxGenerations";
        QTest::newRow("kind 1") << 1 << QDateTime() << "frxGenerations";
        // Kind 2 has no template whatever the date, and the expected name is the empty string.
        QTest::newRow("kind 2 none") << 2 << QDateTime(QDate(2016, 1, 1), midnight) << "";
        QTest::newRow("kind 3") << 3 << QDateTime() << "frxControlGen";
        QTest::newRow("kind 4") << 4 << QDateTime() << "frxGovGens1";
        QTest::newRow("kind 5") << 5 << QDateTime() << "frxNewGen";
        QTest::newRow("kind 9") << 9 << QDateTime() << "frxChangePerson";
        QTest::newRow("kind 10") << 10 << QDateTime() << "frxNEW_Gen201503";
    }
    void templateByKindAndDate()
    {
        QFETCH(int, kind);
        QFETCH(QDateTime, date);
        QFETCH(QString, report);
        // The kind and date from the row are the only inputs, so every name in the table depends
        // on nothing else.
        QCOMPARE(reportNameFor(kind, date), report);
    }

    // Area rules: kinds 0, 1, 3 and 4 match the ID or the ID / 100; kinds 7 to 10 also match
    // everything for 0; kinds 5 and 6 do so for families but not for dates; kind 3 needs a
    // stage over 35 and reads its dates with locks.
    void statements_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("dates");
        QTest::addColumn<QString>("families");
        // The dates statement has the area ID (12 here) written into its text. The families
        // statement keeps :REGION_ID and :GEN_DATE as parameters to bind later.
        QTest::newRow("0") << 0
            << "select distinct [DATE] as GEN_DATE from PRINTEDAPPLICATIONS with (nolock) where (REGION_ID = 12 or REGION_ID / 100 = 12) order by GEN_DATE desc"
            << "select * from PRINTEDAPPLICATIONS with (nolock) where (REGION_ID = :REGION_ID or REGION_ID / 100 = :REGION_ID) and [DATE] = :GEN_DATE order by ZIP_CODE";
        QTest::newRow("3") << 3
            << "select distinct [DATE] as GEN_DATE from PRINTEDCONTROL where (DISTRICT_ID = 12 or DISTRICT_ID / 100 = 12) and ETAPI > 35 order by GEN_DATE desc"
            << "select D.DESCRIP as REGION_NAME, P.* from PRINTEDCONTROL P with (nolock) inner join DEPTS D with (nolock) on P.REGION = D.DEPT_ID where (P.DISTRICT_ID = :REGION_ID or P.DISTRICT_ID / 100 = :REGION_ID) and P.ETAPI > 35 and P.[DATE] = :GEN_DATE order by P.DISTRICT_ID, P.ZIP_CODE";
        QTest::newRow("4") << 4
            << "select distinct GEN_DATE as GEN_DATE from PRINTED_FOR_GOVERNMENTS_MONEY with (nolock) where (REGION_ID = 12 or REGION_ID / 100 = 12) order by GEN_DATE desc"
            << "select * from PRINTED_FOR_GOVERNMENTS_MONEY with (nolock) where (REGION_ID = :REGION_ID or REGION_ID / 100 = :REGION_ID) and [GEN_DATE] = :GEN_DATE order by REGION_ID, CITY, ADDRESS, ADDRESS_NO, HOME_1, GOVERNMENT, VILLAGE";
        // Kind 6 matches DIST rather than ID / 100. Only its families statement adds the
        // ":REGION_ID = 0" clause for everything.
        QTest::newRow("6") << 6
            << "select distinct [DATE] as GEN_DATE from PRINTEDAPPLICATIONS_V3 with (nolock) where (REGION_ID = 12 or DIST = 12) order by GEN_DATE desc"
            << "select * from PRINTEDAPPLICATIONS_V3 with (nolock) where (REGION_ID = :REGION_ID or DIST = :REGION_ID or :REGION_ID = 0) and [DATE] = :GEN_DATE order by ZIP_CODE";
        // Kind 10 carries the zero clause in both statements. With ID 12 the dates text reads "12
        // = 0", which never holds, so it matches all rows only when the ID is 0.
        QTest::newRow("10") << 10
            << "select distinct [DATE] as GEN_DATE from PRINTED_NEW_201503 with (nolock) where (REGION_ID = 12 or DIST = 12 or 12 = 0) order by GEN_DATE desc"
            << "select * from PRINTED_NEW_201503 with (nolock) where (REGION_ID = :REGION_ID or DIST = :REGION_ID or :REGION_ID = 0) and [DATE] = :GEN_DATE order by ZIP_CODE, ADDR";
        // Kind 2 has no source: both statements must come back empty.
        QTest::newRow("2") << 2 << "" << "";
    }
    void statements()
    {
        QFETCH(int, kind);
        QFETCH(QString, dates);
        QFETCH(QString, families);
        // Only `datesStatement` takes the area ID. `familiesStatement` takes the kind alone
        // because the area is bound as a parameter.
        QCOMPARE(datesStatement(kind, 12), dates);
        QCOMPARE(familiesStatement(kind), families);
    }

    void membersInOneStatement()
    {
        // One statement loads the members of every family of the chosen area and date through the
        // REC_ID subquery. Ordering by REC_ID then ITEM_NO keeps each family's members together
        // and in item order.
        QCOMPARE(membersStatement(6),
                 QStringLiteral("select M.* from PRINTEDAPPLICATIONS_V3_FAMILY_MEMBERS M with (nolock) where M.REC_ID in "
                                "(select F.REC_ID from PRINTEDAPPLICATIONS_V3 F with (nolock) where (F.REGION_ID = :REGION_ID or "
                                "F.DIST = :REGION_ID or :REGION_ID = 0) and F.[DATE] = :GEN_DATE) order by M.REC_ID, M.ITEM_NO"));
        // Kinds 0 to 5 have no members statement and kinds 6 to 10 each have one, so the split is
        // checked for all eleven kinds.
        for (int kind : {0, 1, 2, 3, 4, 5})
            QVERIFY(membersStatement(kind).isEmpty());
        for (int kind : {6, 7, 8, 9, 10})
            QVERIFY(!membersStatement(kind).isEmpty());
    }

    // Template details: the variables' category, the single group's total naming its own
    // value, the car-ownership heading.
    void templateDetails()
    {
        // The compare is exact, so the leading space in " GENS" is part of the rule for every
        // template.
        for (const QString &n : generationReportNames())
            QCOMPARE(generationReport(n).definition.variableCategory, QStringLiteral(" GENS"));
        // frxGovGens1 is checked to have one group, on REGION_ID. The first text of its footer
        // must name [REGION_ID] and must not name DISTRICT.
        const ReportDefinition gov = generationReport("frxGovGens1").definition;
        QCOMPARE(gov.groups.size(), 1);
        QCOMPARE(gov.groups.first().field, QStringLiteral("REGION_ID"));
        QVERIFY(gov.groups.first().footer.items.first().text.contains("[REGION_ID]"));
        QVERIFY(!gov.groups.first().footer.items.first().text.contains("DISTRICT"));

        // Joins all page-header texts with '|' so one `contains` check can look across every
        // heading.
        auto headings = [](const ReportDefinition &d) {
            QStringList out;
            for (const TextItem &i : d.pageHeader.items)
                out << i.text;
            return out.join('|');
        };
        // This heading is checked only for the frxGenV3_20150520 template.
        QVERIFY(headings(generationReport("frxGenV3_20150520").definition).contains(QStringLiteral("მანქანის მფლობელობა")));

    }

    // Every template prepares over rows with the columns of its table: fields, data set names,
    // headings, groups and the title page all resolve.
    void everyTemplatePrepares_data()
    {
        QTest::addColumn<QString>("name");
        // One row per template name, named after the template so a failure shows which one broke.
        for (const QString &n : generationReportNames())
            QTest::newRow(qPrintable(n)) << n;
    }
    void everyTemplatePrepares()
    {
        QFETCH(QString, name);
        // Repeated in every row: the list must hold exactly 13 names.
        QCOMPARE(generationReportNames().size(), 13);
        const GenerationReport rep = generationReport(name);
        QCOMPARE(rep.definition.name, name);
        // One column list serves every template, so it is the union of the columns the family
        // tables use.
        const QStringList famCols{"REC_ID", "DATE", "GEN_DATE", "FID", "REGION_ID", "DIST", "DISTRICT_ID", "ZIP_CODE",
                                  "ADT", "ADDR", "FAMILY_OWNER", "FAMembers", "REGION", "REGION_NAME", "DISTRICT",
                                  "ETAPI", "CONTROL_REASONS", "FULL_ADDRESS", "FO_OLD_FO", "FAMILY_MEMBERS", "SACODE",
                                  "FULL_NAME", "FO_NAME", "BIRTH_DATE", "STATE", "CONTAQT_PERSON", "COUNT_MEMBERS",
                                  "COMMYNICATION_TYPE", "GEN_TYPE", "PHONES", "REREGISTER_TYPE", "VHL_COMMENT",
                                  "SA_NAME", "CONTROL_REASON"};
        TableRowSource fam(famCols);
        // Three family rows. REC_ID runs 1 to 3 and REGION_ID is always 1. ZIP_CODE is "0%1" of
        // 101 + i % 2, which gives 0101, 0102, 0101, so two distinct codes. Every other column
        // reads "<column>-<row>", for example FID-0.
        for (int i = 0; i < 3; ++i) {
            QVariantList row;
            for (const QString &c : famCols) {
                if (c == "REC_ID") row << qint64(i + 1);
                else if (c == "ZIP_CODE") row << QStringLiteral("0%1").arg(101 + i % 2);
                else if (c == "DISTRICT") row << QStringLiteral("ÅÀÊÄ");
                else if (c == "REGION_ID") row << qint64(1);
                else if (c == "DATE" || c == "GEN_DATE") row << QDateTime(QDate(2015, 5, 26), QTime(0, 0));
                else row << QStringLiteral("%1-%2").arg(c).arg(i);
            }
            fam.addRow(row);
        }
        // A single member row whose REC_ID 2 ties it to the second family row. Its PID is the
        // value checked on the printed pages.
        TableRowSource mem({"REC_ID", "ITEM_NO", "PID", "FIRST_NAME", "LAST_NAME", "BIRTH_DATE", "SOC_GADARICXVA",
                            "DEVN_TEXT", "DEVN_GADARICXVA", "PENS_GADARICXVA", "SHEM_CHARICXVA", "PENS_SOC_PAKETI",
                            "PENS_SAX_KOMP", "MINDOBA", "REINTEGRACIA", "SOC_SXVA", "COMMENT"});
        mem.addRow({qint64(2), qint64(1), "01001012345", "ნინო", "ბერიძე", QDate(1980, 1, 2), 45.5, "", "", "", "", "", "",
                    "", "", "", "კომენტარი"});
        ReportEngine engine;
        // The master set lists DISTRICT in its third member. The detail set is added only when the
        // template names one.
        engine.addDataSet({rep.masterSet, &fam, {"DISTRICT"}});
        if (!rep.detailSet.isEmpty())
            engine.addDataSet({rep.detailSet, &mem, {}});
        // Only REP_TITLE gets a value, and every other variable passes through unchanged.
        engine.setVariableHandler([](const QString &n, QVariant &v) { if (n == "REP_TITLE") v = "TITLE-X"; });
        std::shared_ptr<PreparedReport> out;
        try {
            // A `ReportError` thrown while preparing becomes a test failure carrying the engine's
            // message instead of escaping the slot.
            out = engine.prepare(rep.definition);
        } catch (const ReportError &e) {
            QFAIL(qPrintable(e.message()));
        }
        // Title page, then one page per postal code (or one per area group).
        QCOMPARE(out->pageCount(), rep.definition.groups.size() == 1 ? 2 : 3);
        QVERIFY(out->pages.at(0).layout.orientation() == QPageLayout::Landscape);
        const QString p1 = out->pageText(1);
        QVERIFY2(p1.contains(QStringLiteral("საფოსტო ინდექსი:")), qPrintable(p1));
        QVERIFY(p1.contains(QStringLiteral("გენერაციის თარიღი")));
        QVERIFY(p1.contains(QStringLiteral("1 გვერდი")));
        QVERIFY(p1.contains(QStringLiteral("სულ ")));
        // FID-0 is the first row's FID cell, proving that row's values reach page 1.
        QVERIFY(p1.contains(QStringLiteral("FID-0")));
        QVERIFY(p1.contains(QStringLiteral("ვაკე")));
        // The member may fall on either body page, so both page texts are searched together.
        if (rep.definition.detail) {
            const QString p = out->pageText(2) + out->pageText(1);
            QVERIFY(p.contains(QStringLiteral("პირადი #")));
            QVERIFY(p.contains(QStringLiteral("01001012345")));
        }
    }
};

int main(int argc, char **argv)
{
    // Uses the offscreen platform so the test runs without a display, but keeps any platform
    // already set in the environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The QApplication is built before `qExec` runs the slots, which prepare reports through
    // `ReportEngine`.
    QApplication app(argc, argv);
    TestGenerationKinds t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_generationkinds.moc"
