// Legacy <-> Unicode Georgian conversion and the password digest.
#include "GeoText.h"

#include <QtTest>

using namespace zvk;

class TstGeoText : public QObject {
    Q_OBJECT
private slots:
    // Each row pairs a legacy-encoded string with its Unicode Georgian form, and convert() checks
    // both directions, so every row must be an exact inverse pair and not just a one-way match.
    void convert_data()
    {
        QTest::addColumn<QString>("legacy");
        QTest::addColumn<QString>("unicode");
        QTest::newRow("user name label") << QStringLiteral("\u00D3\u00C0\u00E1\u00C4\u00CB\u00C9:")
                                         << QStringLiteral("სახელი:");
        // Digits, Latin letters, blanks and punctuation sit outside the converted range and must
        // pass through unchanged both ways.
        QTest::newRow("digits latin blanks") << QStringLiteral("ab 12 XY-") << QStringLiteral("ab 12 XY-");
        // A legacy-range code point with no letter of its own stays as it is in the Unicode form,
        // and the reverse conversion must leave it alone too, while the letter after it is still
        // converted.
        QTest::newRow("archaic letter kept") << QStringLiteral("\u00C7\u00C0") << QStringLiteral("\u00C7ა");
        // The 33 legacy code points here are not one contiguous run, yet they must map in order
        // onto the 33 letters of the Unicode column, so a table built as a plain offset would fail
        // this row.
        QTest::newRow("all letters") << QStringLiteral("\u00C0\u00C1\u00C2\u00C3\u00C4\u00C5\u00C6\u00C8\u00C9\u00CA\u00CB\u00CC\u00CD\u00CF\u00D0\u00D1\u00D2\u00D3\u00D4\u00D6\u00D7\u00D8\u00D9\u00DA\u00DB\u00DC\u00DD\u00DE\u00DF\u00E0\u00E1\u00E3\u00E4")
                                     << QStringLiteral("აბგდევზთიკლმნოპჟრსტუფქღყშჩცძწჭხჯჰ");
        // A null QString compares equal to an empty one, so this row only needs both functions to
        // give an empty result for empty input.
        QTest::newRow("empty") << QString() << QString();
    }
    void convert()
    {
        QFETCH(QString, legacy);
        QFETCH(QString, unicode);
        // Each direction is checked on its own and then chained, so a conversion that loses
        // information in either direction is caught.
        QCOMPARE(fnGeoToUnicode(legacy), unicode);
        QCOMPARE(fnUnicodeToGeo(unicode), legacy);
        QCOMPARE(fnUnicodeToGeo(fnGeoToUnicode(legacy)), legacy);
    }

    void digest_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("expected");
        // MD5 of "ADMIN:SECRET" and "ADMIN:SECRET1" as published tools print them, upper-cased.
        const QString d = QStringLiteral("3F55BC7F0542F6989A2E76EA305D8718");
        QTest::newRow("plain") << "ADMIN" << "SECRET" << d;
        // This row shares the expected digest with the plain row, so the test requires both values
        // to be trimmed and upper-cased before hashing.
        QTest::newRow("lower case and blanks") << "  admin " << " secret" << d;
        // Changing one character of the password must change the whole digest.
        QTest::newRow("different password") << "ADMIN" << "SECRET1" << QStringLiteral("99EA3F338D7BA7AD3B5421E7F0CD30E5");
    }
    void digest()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, expected);
        QCOMPARE(passwordDigest(name, password), expected);
        // 32 characters is the hex form of a 16-byte hash.
        QCOMPARE(passwordDigest(name, password).size(), 32);
    }

    // Detection must be strict: accented Latin-1 text in server errors or file paths, a single
    // legacy-range character, and text that already holds Unicode Georgian all count as not
    // legacy, while one legacy word, even on a single line, is enough.
    void legacyTextDetected_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("legacy");
        QTest::newRow("legacy label") << QStringLiteral("\u00D3\u00C0\u00E1\u00C4\u00CB\u00C9:") << true;
        QTest::newRow("legacy with FID") << QStringLiteral("FID \u00C0\u00D2 \u00C0\u00D2\u00C9\u00D3") << true;
        QTest::newRow("server error with an accent") << QStringLiteral("no such table: caf\u00E9s") << false;
        QTest::newRow("file path") << QStringLiteral("/home/user/\u00D3\u00D6.pdf") << false;
        QTest::newRow("one letter") << QStringLiteral("\u00D3") << false;
        // Once the text holds a real Georgian letter, the legacy-range characters beside it are
        // left as they are.
        QTest::newRow("unicode Georgian") << QStringLiteral("სახელი \u00C0\u00C1") << false;
        QTest::newRow("plain English") << QStringLiteral("Are You Sure?") << false;
        QTest::newRow("legacy line among English lines") << QStringLiteral("line 1\n\u00D0\u00C0\u00D2\u00CF\u00CB\u00C9\nline 3") << true;
        // "FID-ის აღდგენა შეუძლებელია!", " -  FID-ი არ მოიძებნა!": the legacy ending after the
        // hyphen is converted with the rest
        QTest::newRow("legacy ending on a Latin name") << QStringLiteral("FID-\u00C9\u00D3 \u00C0\u00D9\u00C3\u00C2\u00C4\u00CD\u00C0 \u00DB\u00C4\u00D6\u00DE\u00CB\u00C4\u00C1\u00C4\u00CB\u00C9\u00C0!") << true;
        // A one-letter ending after the hyphen is still enough when the rest of the text reads as
        // legacy.
        QTest::newRow("one-letter legacy ending") << QStringLiteral(" -  FID-\u00C9 \u00C0\u00D2 \u00CC\u00CF\u00C9\u00DE\u00C4\u00C1\u00CD\u00C0!") << true;
    }
    void legacyTextDetected()
    {
        QFETCH(QString, text);
        QFETCH(bool, legacy);
        QCOMPARE(isLegacyGeorgianText(text), legacy);
        // For these rows a text judged legacy comes back exactly as fnGeoToUnicode gives it, and
        // any other text comes back untouched.
        QCOMPARE(legacyToUnicodeIfLegacy(text), legacy ? fnGeoToUnicode(text) : text);
        // a server error quoting a legacy value: only the value is converted
        QCOMPARE(legacyToUnicodeIfLegacy(QStringLiteral("near 'caf\u00E9': \u00D3\u00C0\u00E1\u00C4\u00CB\u00C9")),
                 QStringLiteral("near 'caf\u00E9': სახელი"));
        // a word of a non-legacy text keeps a legacy-looking ending
        QCOMPARE(legacyToUnicodeIfLegacy(QStringLiteral("file FID-\u00C9\u00D3.pdf")), QStringLiteral("file FID-\u00C9\u00D3.pdf"));
    }

    void legacyLettersAreNotUpperCased()
    {
        // 'à' (0xE0, ჭ) and 'À' (0xC0, ა) are different Georgian letters.
        QCOMPARE(asciiUpper(QStringLiteral("a\u00E0")), QStringLiteral("A\u00E0"));
        // passwordDigest upper-cases its input, so equal digests here would mean one legacy letter
        // had been folded into another.
        QVERIFY(passwordDigest(QStringLiteral("\u00E0"), "x") != passwordDigest(QStringLiteral("\u00C0"), "x"));
    }
};

QTEST_GUILESS_MAIN(TstGeoText)
#include "tst_geotext.moc"
