/*
 * Emulates keyboard layout switching inside the application: a fixed table of installed layouts,
 * one shared active layout kind, and an application-wide event filter that rewrites typed text.
 * initialise picks the Latin and Georgian handles from the table using a language value read from
 * settings. activateById and activateHandle look entries up in that table, and setActive records
 * the kind. While a Georgian kind is active, key presses into editable text widgets that do not
 * keep Latin are replaced by events that carry the mapped letters.
 */
#include "KeyboardLayout.h"

#include "GeoText.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTextEdit>

namespace zvk::keyboard {

namespace {

struct Installed {
    quint32 handle;
    const char *klid;
    LayoutKind kind;
};

// The emulated installed layouts, in the system's order.
constexpr Installed kInstalled[] = {
    {0x04090409u, "00000409", LayoutKind::Latin},
    {0x04370437u, "00000437", LayoutKind::Georgian},
    {0x04990499u, "a0000c07", LayoutKind::LegacyGeorgian},
};

// Standard Georgian QWERTY arrangement: Latin key -> Georgian letter.
struct KeyMap {
    char key;
    char16_t letter;
};
constexpr KeyMap kKeys[] = {
    {'a', u'ა'}, {'b', u'ბ'}, {'g', u'გ'}, {'d', u'დ'}, {'e', u'ე'}, {'v', u'ვ'}, {'z', u'ზ'},
    {'T', u'თ'}, {'i', u'ი'}, {'k', u'კ'}, {'l', u'ლ'}, {'m', u'მ'}, {'n', u'ნ'}, {'o', u'ო'},
    {'p', u'პ'}, {'J', u'ჟ'}, {'r', u'რ'}, {'s', u'ს'}, {'t', u'ტ'}, {'u', u'უ'}, {'f', u'ფ'},
    {'q', u'ქ'}, {'R', u'ღ'}, {'y', u'ყ'}, {'S', u'შ'}, {'C', u'ჩ'}, {'c', u'ც'}, {'Z', u'ძ'},
    {'w', u'წ'}, {'W', u'ჭ'}, {'x', u'ხ'}, {'j', u'ჯ'}, {'h', u'ჰ'},
};

// A direct table entry wins, so 'T' and 't' give different letters. An upper-case key with no
// entry, such as 'B', falls back to the entry for 'b'. Anything else, including digits and
// punctuation, is returned unchanged.
QChar mapKey(QChar c)
{
    const char16_t u = c.unicode();
    for (const KeyMap &k : kKeys)
        if (u == char16_t(k.key))
            return QChar(k.letter);
    // Shifted letters without a Georgian letter of their own type the lower-case key's letter.
    if (u >= 'A' && u <= 'Z') {
        const char16_t lower = u + ('a' - 'A');
        for (const KeyMap &k : kKeys)
            if (lower == char16_t(k.key))
                return QChar(k.letter);
    }
    return c;
}

// Widgets that always take Latin keys whatever layout is active: file dialogs (file names and
// paths), masked or validated edits (numbers, FIDs, private numbers, dates), spin boxes, and any
// widget marked with the property "latinOnly" (itself or an ancestor), for the fields that keep
// Latin text.
bool keepsLatin(const QWidget *w)
{
    // The walk stops after the top-level window, so a property on a window further up does not
    // leak into separate dialogs.
    for (const QWidget *p = w; p; p = p->parentWidget()) {
        if (qobject_cast<const QFileDialog *>(p) || p->property("latinOnly").toBool())
            return true;
        if (p->isWindow())
            break;
    }
    // Masked, validated and password-style edits keep Latin, as does the line edit inside a spin
    // box.
    if (auto *le = qobject_cast<const QLineEdit *>(w)) {
        if (!le->inputMask().isEmpty() || le->validator() || le->echoMode() != QLineEdit::Normal)
            return true;
        if (qobject_cast<const QAbstractSpinBox *>(le->parentWidget()))
            return true;
    }
    return qobject_cast<const QAbstractSpinBox *>(w) != nullptr;
}

bool isTextInput(QObject *o)
{
    if (!o->isWidgetType() || keepsLatin(static_cast<QWidget *>(o)))
        return false;
    if (auto *le = qobject_cast<QLineEdit *>(o))
        return !le->isReadOnly();
    if (auto *pe = qobject_cast<QPlainTextEdit *>(o))
        return !pe->isReadOnly();
    if (auto *te = qobject_cast<QTextEdit *>(o))
        return !te->isReadOnly();
    if (auto *cb = qobject_cast<QComboBox *>(o))
        return cb->isEditable();
    return false;
}

} // namespace

KeyboardLayouts::KeyboardLayouts() = default;

KeyboardLayouts &KeyboardLayouts::instance()
{
    static KeyboardLayouts k;
    return k;
}

void KeyboardLayouts::initialise(QSettings *settings)
{
    m_latinHandle = 0;
    m_geoHandle = 0;
    std::unique_ptr<QSettings> own;
    if (!settings) {
        own = std::make_unique<QSettings>(QStringLiteral("ORVEK Software Group"), QStringLiteral("Orvek 2005"));
        settings = own.get();
    }
    int value = 153;
    const QVariant v = settings->value(QStringLiteral("KeybDrvLANGID"));
    if (v.isValid()) {
        bool ok = false;
        const int n = v.toString().trimmed().toInt(&ok);
        if (ok)
            value = n;
    }
    // The result is 1024 plus the remainder, for example 153 gives 1177 and -3 gives 1021. Only a
    // table handle whose low 16 bits equal it becomes the Georgian handle.
    m_geoLanguage = quint16(1024 + value % 256); // the remainder keeps the value's sign
    for (const Installed &l : kInstalled) {
        if ((l.handle & 0xFFFF) == 0x0409 && !m_latinHandle)
            m_latinHandle = l.handle;
        if ((l.handle & 0xFFFF) == m_geoLanguage && !m_geoHandle)
            m_geoHandle = l.handle;
    }
    // The Latin handle always ends up set, but the Georgian handle stays 0 when nothing matches.
    if (!m_latinHandle)
        m_latinHandle = kInstalled[0].handle;
    m_geoLayoutId = QStringLiteral("a0000437");
}

bool KeyboardLayouts::setGeoLayoutId(const QString &klid)
{
    // Through the 8-bit code page first, as the layout service takes 8-bit identifiers.
    const QString text = QString::fromLatin1(zvk::toAnsi(klid));
    // A too-long identifier is not stored; the fixed identifier takes its place and false reports
    // the rejection.
    if (text.size() > kLayoutIdCapacity) {
        m_geoLayoutId = QStringLiteral("00000437");
        return false;
    }
    m_geoLayoutId = text;
    return true;
}

bool KeyboardLayouts::activateById(const QString &klid)
{
    for (const Installed &l : kInstalled)
        if (klid.compare(QLatin1String(l.klid), Qt::CaseInsensitive) == 0) {
            setActive(l.kind);
            return true;
        }
    return false;
}

bool KeyboardLayouts::activateHandle(quint32 handle)
{
    if (!handle)
        return false;
    for (const Installed &l : kInstalled)
        if (l.handle == handle) {
            setActive(l.kind);
            return true;
        }
    return false;
}

void KeyboardLayouts::setActive(LayoutKind kind)
{
    // activeChanged is emitted only on a real change, so repeated activation of the same layout
    // sends no signal.
    if (kind == m_active)
        return;
    m_active = kind;
    emit activeChanged(kind);
}

QString KeyboardLayouts::indicatorText(LayoutKind kind)
{
    switch (kind) {
    case LayoutKind::Georgian:
        return QStringLiteral("KA");
    case LayoutKind::LegacyGeorgian:
        return QStringLiteral("KA-L");
    case LayoutKind::Latin:
        break;
    }
    return QStringLiteral("EN");
}

QString KeyboardLayouts::mapText(const QString &text, LayoutKind kind)
{
    if (kind == LayoutKind::Latin)
        return text;
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        out += mapKey(c);
    return kind == LayoutKind::LegacyGeorgian ? zvk::fnUnicodeToGeo(out) : out;
}

QString KeyboardLayouts::languageLayoutId(quint16 language)
{
    // Zero-padded to eight hex digits, so 0x437 gives "00000437".
    return QStringLiteral("%1").arg(language, 8, 16, QLatin1Char('0'));
}

void KeyboardLayouts::installKeyFilter()
{
    // The filter is installed once. A call made before QApplication exists is skipped, and a later
    // call installs it.
    if (m_filterInstalled || !qApp)
        return;
    qApp->installEventFilter(this);
    m_filterInstalled = true;
}

bool KeyboardLayouts::eventFilter(QObject *watched, QEvent *event)
{
    if (m_active == LayoutKind::Latin || event->type() != QEvent::KeyPress)
        return false;
    auto *ke = static_cast<QKeyEvent *>(event);
    // Shortcuts with Ctrl, Alt or Meta and keys without text pass through untouched.
    if (ke->text().isEmpty() || (ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    if (!isTextInput(watched))
        return false;
    const QString mapped = mapText(ke->text(), m_active);
    // When mapping changes nothing, as with digits, the original event is delivered as it is.
    if (mapped == ke->text())
        return false;
    QKeyEvent replaced(QEvent::KeyPress, ke->key(), ke->modifiers(), ke->nativeScanCode(),
                       ke->nativeVirtualKey(), ke->nativeModifiers(), mapped, ke->isAutoRepeat(),
                       ushort(ke->count()));
    // The replacement goes to the same widget, and the original is swallowed by returning true.
    // The sent event passes this filter again; under the Georgian kind the mapped letters map to
    // themselves, so it passes through.
    QCoreApplication::sendEvent(watched, &replaced);
    return true;
}

void prSetLatinLayout()
{
    KeyboardLayouts::instance().activateById(QStringLiteral("00000409"));
}

void prSetLegacyGeoLayout()
{
    KeyboardLayouts::instance().activateById(QStringLiteral("a0000c07"));
}

void prSetGeoLayout()
{
    auto &k = KeyboardLayouts::instance();
    // Activates whatever identifier geoLayoutId() holds; nothing changes when it has no table
    // entry.
    k.activateById(k.geoLayoutId());
}

} // namespace zvk::keyboard
