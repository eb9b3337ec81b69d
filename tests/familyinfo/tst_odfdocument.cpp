// The word-processor document writer: what an independent reader finds in the file (texts in
// Unicode Georgian, paragraphs, tabs) and in its markup (fonts, sizes, bold, underline,
// alignment, hanging indents), and the all-or-nothing save.
#include "OdtReader.h"
#include "TextDocument.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace zvk;

// Test class for odf::TextDocument: each slot builds a document in memory, saves it under m_dir
// and checks the result through test::readOdt, plainText() or the file system.
class TestOdfDocument : public QObject {
    Q_OBJECT
private slots:
    void textsAndParagraphsReadBack();
    void formattingInTheMarkup();
    void failedSaveLeavesNothing();
    void fileStamp();

private:
    // One temporary directory shared by every slot; each slot saves under its own file name, so
    // the saved files do not overwrite each other, and the directory goes away with the test
    // object.
    QTemporaryDir m_dir;
};

// Both the embedded '\n' in typeText and the later typeParagraph must come back as separate lines,
// and the tab must not split the third line.
void TestOdfDocument::textsAndParagraphsReadBack()
{
    ZVK_REQUIRE_ODT2TXT();
    odf::TextDocument doc;
    doc.setFont(QStringLiteral("Sylfaen"), 12);
    doc.typeText(QStringLiteral("მოქალაქე გიორგი\nმცხოვრებს თბილისი"));
    doc.typeParagraph();
    doc.typeText(QStringLiteral("ლია კაკაბაძე 01001000032: \tრეგისტრირებულია"));
    const QString path = m_dir.filePath(QStringLiteral("texts.odt"));
    doc.save(path);

    const QString text = test::readOdt(path);
    // SkipEmptyParts keeps blank lines from the reader's output from shifting the indices used
    // below.
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.value(0).trimmed(), QStringLiteral("მოქალაქე გიორგი"));
    QCOMPARE(lines.value(1).trimmed(), QStringLiteral("მცხოვრებს თბილისი"));
    // Only substrings are checked on the third line because the reader may render the tab in its
    // own way.
    QVERIFY2(lines.value(2).contains(QStringLiteral("01001000032:")) && lines.value(2).contains(QStringLiteral("რეგისტრირებულია")),
             qPrintable(text));
    // plainText() turns the embedded newline and the typeParagraph break into the same single '\n'
    // and keeps the tab as a literal character.
    QCOMPARE(doc.plainText(), QStringLiteral("მოქალაქე გიორგი\nმცხოვრებს თბილისი\nლია კაკაბაძე 01001000032: \tრეგისტრირებულია"));
}

// Each setter changes the formatting of text typed after it; font, size, weight and underline go
// to spans, while alignment and indents go to the paragraph being typed.
void TestOdfDocument::formattingInTheMarkup()
{
    ZVK_REQUIRE_ODT2TXT();
    odf::TextDocument doc;
    doc.setFont(QStringLiteral("Courier New Ge"), 24);
    doc.setBold(true);
    doc.setAlignment(Qt::AlignHCenter);
    doc.typeText(QStringLiteral("სათაური"));
    doc.typeParagraph();
    doc.setFontSize(12);
    doc.setBold(false);
    doc.setAlignment(Qt::AlignLeft);
    doc.typeText(QStringLiteral("ჭდე\t"));
    doc.setUnderline(true);
    doc.typeText(QStringLiteral("მნიშვნელობა"));
    doc.setUnderline(false);
    doc.typeParagraph();
    // A left margin of 36 with a first-line indent of -36 makes a hanging indent: the markup must
    // show margin-left 36pt and text-indent -36pt.
    doc.setIndents(36, -36);
    doc.setAlignment(Qt::AlignJustify);
    doc.typeText(QStringLiteral("ჩამოკიდებული"));
    const QString path = m_dir.filePath(QStringLiteral("format.odt"));
    doc.save(path);

    // The second argument makes readOdt return the markup rather than the plain text, so the style
    // attributes can be searched.
    const QString xml = test::readOdt(path, true);
    QVERIFY2(xml.contains(QStringLiteral("Courier New Ge")), qPrintable(xml));
    QVERIFY(xml.contains(QStringLiteral("fo:font-size=\"24pt\"")));
    QVERIFY(xml.contains(QStringLiteral("fo:font-size=\"12pt\"")));
    QVERIFY(xml.contains(QStringLiteral("fo:font-weight=\"bold\"")));
    QVERIFY(xml.contains(QStringLiteral("style:text-underline-style=\"solid\"")));
    QVERIFY(xml.contains(QStringLiteral("fo:text-align=\"center\"")));
    QVERIFY(xml.contains(QStringLiteral("fo:text-align=\"justify\"")));
    QVERIFY(xml.contains(QStringLiteral("fo:margin-left=\"36pt\"")));
    QVERIFY(xml.contains(QStringLiteral("fo:text-indent=\"-36pt\"")));
    QVERIFY(xml.contains(QStringLiteral("<text:tab")));
    // The underline covers the value only: the underlined span holds exactly its text.
    const QRegularExpression span(QStringLiteral("<text:span text:style-name=\"([^\"]+)\">მნიშვნელობა</text:span>"));
    QVERIFY2(span.match(xml).hasMatch(), qPrintable(xml));
}

// Saving into a folder that does not exist must throw odf::DocumentError and leave no file behind
// at the target path.
void TestOdfDocument::failedSaveLeavesNothing()
{
    odf::TextDocument doc;
    doc.typeText(QStringLiteral("ტექსტი"));
    const QString path = m_dir.filePath(QStringLiteral("no-such-folder/letter.odt"));
    QVERIFY_THROWS_EXCEPTION(odf::DocumentError, doc.save(path));
    QVERIFY(!QFile::exists(path));

    // Replacing an existing file keeps the old one until the new one is complete.
    const QString existing = m_dir.filePath(QStringLiteral("existing.odt"));
    // Two saves over one path: afterwards the file must be non-empty, and the pattern
    // "existing.odt*" must match exactly one file, so no side file with that prefix is left
    // behind.
    doc.save(existing);
    doc.save(existing);
    QVERIFY(QFile(existing).size() > 0);
    QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("existing.odt*")}, QDir::Files).size(), 1);
}

void TestOdfDocument::fileStamp()
{
    // Every field is zero-padded to two digits and a double underscore separates the date from the
    // time, so hour 9, minute 5 and second 3 become "09_05_03".
    QCOMPARE(odf::TextDocument::fileStamp(QDateTime(QDate(2019, 3, 7), QTime(9, 5, 3))),
             QStringLiteral("2019-03-07__09_05_03"));
}

// QTEST_MAIN supplies main(); the .moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestOdfDocument)
#include "tst_odfdocument.moc"
