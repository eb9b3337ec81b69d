// Keyboard layouts inside the program: the Georgian key arrangement, the layout state read
// from the settings, the layout identifier buffer, typing through the key filter, TGeoEdit.

#include "GeoEdit.h"
#include "GeoText.h"
#include "KeyboardLayout.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using namespace zvk::keyboard;

namespace {
// One key event per character with its text (QTest::keyClicks refuses non-Latin-1 text).
void typeText(QWidget *w, const QString &text)
{
    // Key code 0 with the character as text matches how the key filter is exercised: it is
    // expected to act on the event text, not on the key code.
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(w, &release);
    }
}
void focusEvent(QWidget *w, QEvent::Type type)
{
    QFocusEvent e(type, Qt::TabFocusReason);
    QCoreApplication::sendEvent(w, &e);
}
} // namespace

class TestKeyboard : public QObject {
    Q_OBJECT
private slots:
    void init();
    void mapping_data();
    void mapping();
    void languageFromSettings_data();
    void languageFromSettings();
    void layoutIdBuffer();
    void typingFollowsActiveLayout_data();
    void typingFollowsActiveLayout();
    void latinWidgetsKeepLatin_data();
    void latinWidgetsKeepLatin();
    void geoEditSwitchesLayout_data();
    void geoEditSwitchesLayout();

private:
    QTemporaryDir m_dir;
};

void TestKeyboard::init()
{
    // Before each test, the filter is installed and the layout reset to Latin, so a layout chosen
    // by one case cannot carry into the next.
    KeyboardLayouts::instance().installKeyFilter();
    prSetLatinLayout();
}

void TestKeyboard::mapping_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("georgian");
    // Each Latin key maps to one Georgian letter. Shifted keys such as T, S, R, W, C, Z and J give
    // their own letters, while a shifted key with no letter of its own ('A') gives the unshifted
    // one.
    QTest::newRow("alphabet lower") << "abgdevzTiklmnopJrstufqRySCcZwWxjh"
                                    << "აბგდევზთიკლმნოპჟრსტუფქღყშჩცძწჭხჯჰ";
    QTest::newRow("shift pairs") << "tTsSrRwWcCzZjJ" << "ტთსშრღწჭცჩზძჯჟ";
    QTest::newRow("shifted without own letter") << "A" << "ა";
    QTest::newRow("digits and signs stay") << "1 2,.-" << "1 2,.-";
}

void TestKeyboard::mapping()
{
    QFETCH(QString, keys);
    QFETCH(QString, georgian);
    QCOMPARE(KeyboardLayouts::mapText(keys, LayoutKind::Georgian), georgian);
    QCOMPARE(KeyboardLayouts::mapText(keys, LayoutKind::Latin), keys);
    // The legacy layout gives the legacy-encoded letters of the same arrangement.
    QCOMPARE(KeyboardLayouts::mapText(keys, LayoutKind::LegacyGeorgian), zvk::fnUnicodeToGeo(georgian));
}

void TestKeyboard::languageFromSettings_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("language");
    QTest::addColumn<bool>("georgianInstalled");
    // Every expected id equals 0x400 plus the setting modulo 256 under C++ sign rules: 55 gives
    // 0x437, 311 = 256 + 55 gives 0x437, and -55 gives 1024 - 55. A missing or non-integer value
    // gives 0x0499.
    QTest::newRow("55 -> Georgian 0x0437") << QVariant(55) << 0x0437 << true;
    QTest::newRow("missing -> 0x0499") << QVariant() << 0x0499 << true;
    QTest::newRow("not an integer -> 0x0499") << QVariant(QStringLiteral("abc")) << 0x0499 << true;
    QTest::newRow("311 wraps to 55") << QVariant(311) << 0x0437 << true;
    QTest::newRow("unknown language") << QVariant(1) << 0x0401 << false;
    QTest::newRow("negative keeps sign") << QVariant(-55) << 1024 - 55 << false;
}

void TestKeyboard::languageFromSettings()
{
    QFETCH(QVariant, value);
    QFETCH(int, language);
    QFETCH(bool, georgianInstalled);
    // Each data row uses its own ini file named after its tag, so a value written by one row is
    // never read by another.
    QSettings settings(m_dir.filePath(QStringLiteral("%1.ini").arg(QTest::currentDataTag())), QSettings::IniFormat);
    if (value.isValid())
        settings.setValue(QStringLiteral("KeybDrvLANGID"), value);
    auto &k = KeyboardLayouts::instance();
    k.initialise(&settings);
    QCOMPARE(int(k.geoLanguage()), language);
    // The low 16 bits of the Georgian handle equal the language only when that layout is
    // installed, and are zero otherwise. The Latin handle is always 0x0409, and initialise always
    // resets the layout id to "a0000437".
    QCOMPARE((k.geoHandle() & 0xFFFF), georgianInstalled ? quint32(language) : 0u);
    QCOMPARE(k.latinHandle() & 0xFFFF, 0x0409u);
    QCOMPARE(k.geoLayoutId(), QStringLiteral("a0000437"));
}

void TestKeyboard::layoutIdBuffer()
{
    auto &k = KeyboardLayouts::instance();
    QSettings settings(m_dir.filePath(QStringLiteral("buffer.ini")), QSettings::IniFormat);
    k.initialise(&settings);
    QVERIFY(k.setGeoLayoutId(QStringLiteral("00000437")));
    QCOMPARE(k.geoLayoutId(), QStringLiteral("00000437"));
    // A new id fully replaces the old one, so a shorter id leaves no trailing characters. Nine
    // characters is the longest accepted.
    QVERIFY(k.setGeoLayoutId(QStringLiteral("409"))); // a shorter one leaves nothing behind
    QCOMPARE(k.geoLayoutId(), QStringLiteral("409"));
    QVERIFY(k.setGeoLayoutId(QStringLiteral("123456789")));
    QCOMPARE(k.geoLayoutId(), QStringLiteral("123456789"));
    // A ten-character id is refused, and afterwards the id reads "00000437" rather than the
    // nine-character value set just before.
    QVERIFY(!k.setGeoLayoutId(QStringLiteral("1234567890"))); // 10 characters: rejected
    QCOMPARE(k.geoLayoutId(), QStringLiteral("00000437"));
}

void TestKeyboard::typingFollowsActiveLayout_data()
{
    QTest::addColumn<int>("layout"); // 0 Latin, 1 Georgian, 2 legacy
    QTest::addColumn<QString>("expected");
    QTest::newRow("latin") << 0 << "gamarjoba 1";
    QTest::newRow("georgian") << 1 << "გამარჯობა 1";
    QTest::newRow("legacy") << 2 << zvk::fnUnicodeToGeo(QStringLiteral("გამარჯობა 1"));
}

void TestKeyboard::typingFollowsActiveLayout()
{
    QFETCH(int, layout);
    QFETCH(QString, expected);
    auto &k = KeyboardLayouts::instance();
    // The Georgian layout id is set first so that prSetGeoLayout has a layout to switch to.
    QVERIFY(k.setGeoLayoutId(QStringLiteral("00000437")));
    if (layout == 1)
        prSetGeoLayout();
    else if (layout == 2)
        prSetLegacyGeoLayout();
    // A plain QLineEdit receives mapped text through the global key filter, without any special
    // edit class.
    QLineEdit edit;
    typeText(&edit, QStringLiteral("gamarjoba 1"));
    QCOMPARE(edit.text(), expected);
    prSetLatinLayout();
    // prSetLatinLayout must leave Latin active, so the next data row starts from the same state.
    QCOMPARE(k.active(), LayoutKind::Latin);
}

void TestKeyboard::latinWidgetsKeepLatin_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("file dialog") << "filedialog";
    QTest::newRow("masked edit") << "mask";
    QTest::newRow("validated edit") << "validator";
    QTest::newRow("marked latinOnly") << "property";
    QTest::newRow("password") << "password";
}

void TestKeyboard::latinWidgetsKeepLatin()
{
    QFETCH(QString, kind);
    auto &k = KeyboardLayouts::instance();
    QVERIFY(k.setGeoLayoutId(QStringLiteral("00000437")));
    prSetGeoLayout();
    // The non-native dialog is required because only it builds a child QLineEdit named
    // fileNameEdit.
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    QWidget holder;
    QLineEdit *edit = nullptr;
    if (kind == QLatin1String("filedialog")) {
        edit = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(edit);
    } else {
        edit = new QLineEdit(&holder);
        // A widget stays Latin if it has an input mask, a validator, password echo, or a latinOnly
        // property on itself or an ancestor. Here the property is set on the parent holder, not on
        // the edit.
        if (kind == QLatin1String("mask"))
            edit->setInputMask(QStringLiteral("xxxxxxxxxxxxxxx"));
        else if (kind == QLatin1String("validator"))
            edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral(".*")), edit));
        else if (kind == QLatin1String("property"))
            holder.setProperty("latinOnly", true);
        else
            edit->setEchoMode(QLineEdit::Password);
    }
    typeText(edit, QStringLiteral("generations.pdf"));
    // The text is trimmed because the masked edit can add blanks around what was typed.
    QCOMPARE(edit->text().trimmed(), QStringLiteral("generations.pdf"));
    // an ordinary edit beside them still types Georgian
    QLineEdit plain;
    typeText(&plain, QStringLiteral("gamarjoba"));
    QCOMPARE(plain.text(), QStringLiteral("გამარჯობა"));
    prSetLatinLayout();
}

void TestKeyboard::geoEditSwitchesLayout_data()
{
    QTest::addColumn<bool>("changeToGeo");
    QTest::addColumn<QVariant>("langId");
    QTest::addColumn<int>("activeInside"); // LayoutKind while focused
    QTest::newRow("off: layout left alone") << false << QVariant(55) << int(LayoutKind::Latin);
    QTest::newRow("on: Georgian") << true << QVariant(55) << int(LayoutKind::Georgian);
    // When the setting is missing (language 0x0499), focus switches to the legacy layout. With
    // setting 1 no Georgian layout is installed, so Latin stays.
    QTest::newRow("on, default driver: legacy") << true << QVariant() << int(LayoutKind::LegacyGeorgian);
    QTest::newRow("on, none installed") << true << QVariant(1) << int(LayoutKind::Latin);
}

void TestKeyboard::geoEditSwitchesLayout()
{
    QFETCH(bool, changeToGeo);
    QFETCH(QVariant, langId);
    QFETCH(int, activeInside);
    QSettings settings(m_dir.filePath(QStringLiteral("geo-%1.ini").arg(QTest::currentDataTag())), QSettings::IniFormat);
    if (langId.isValid())
        settings.setValue(QStringLiteral("KeybDrvLANGID"), langId);
    auto &k = KeyboardLayouts::instance();
    k.initialise(&settings);
    TGeoEdit edit;
    // ChangeToGeo is set through the Qt property system, and the getter must return the same
    // value.
    edit.setProperty("ChangeToGeo", changeToGeo);
    QCOMPARE(edit.changeToGeo(), changeToGeo);
    focusEvent(&edit, QEvent::FocusIn);
    QCOMPARE(int(k.active()), activeInside);
    // Leaving the edit returns the keyboard to Latin in every case, whatever layout was active
    // inside it.
    focusEvent(&edit, QEvent::FocusOut);
    QCOMPARE(k.active(), LayoutKind::Latin);
    // With ChangeToGeo off, a Georgian layout chosen elsewhere stays on entry and goes on exit.
    if (!changeToGeo) {
        // The legacy layout is chosen outside the edit. With ChangeToGeo off it survives focus
        // entry, but it is still reset to Latin on exit.
        prSetLegacyGeoLayout();
        focusEvent(&edit, QEvent::FocusIn);
        QCOMPARE(k.active(), LayoutKind::LegacyGeorgian);
        focusEvent(&edit, QEvent::FocusOut);
        QCOMPARE(k.active(), LayoutKind::Latin);
    }
}

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
