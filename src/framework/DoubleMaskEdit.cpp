/*
 * A framed panel where one value is typed twice: a label above two line edits that share one input
 * mask. When the focus moves from the first edit to the second, the first is masked with '*'.
 * Leaving the second edit compares the two texts. A mismatch warns, empties both and sends the
 * focus back to the first. A match runs the optional m_onCheck, stores the text in m_value and
 * emits valueConfirmed. The frame filters its own edits' events: focus in clears the clipboard,
 * Enter moves to the next control, and focus out drives leaveFirst/leaveSecond. m_busy stops the
 * focus changes made inside leaveSecond from starting the leave handling again.
 */
#include "DoubleMaskEdit.h"

#include "DialogService.h"
#include "EnterAsTab.h"
#include "GeoText.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

namespace zvk {

namespace {

// Sizes in pixels. kMargin is the gap at the left, between the edits and at the right.
constexpr int kPanelHeight = 68;
constexpr int kMinWidth = 320;
constexpr int kMargin = 16;
constexpr int kEditTop = 32;
constexpr int kEditHeight = 22;

// Runs on every focus entry and when the focus passes to the second edit, so the first value can't
// be pasted into the second.
void clearClipboard()
{
    // The selection too where the desktop has one (X11): a middle click pastes it.
    if (QClipboard *cb = QGuiApplication::clipboard()) {
        cb->clear(QClipboard::Clipboard);
        if (cb->supportsSelection())
            cb->clear(QClipboard::Selection);
    }
}

// Focus changes that do not move the focus inside the window (another window or a popup
// came to the front) are not an entry or an exit of the edit.
bool isWindowSwitch(const QFocusEvent *e)
{
    return e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason;
}

} // namespace

// Turns an edit mask "mask;flag;blank" into a QLineEdit input mask. The middle part is ignored and
// the blank defaults to '_'. In the Qt mask, '9' is a required digit and '0' an optional one,
// hence the swap of '0' and '9'. For example, "000-00;1;_" becomes "999-99;_". An empty mask
// returns an empty string, which removes the input mask.
QString inputMaskFromEditMask(const QString &editMask)
{
    const QStringList parts = editMask.split(u';');
    const QString mask = parts.value(0);
    QChar blank = u'_';
    if (parts.size() >= 3 && !parts.at(2).isEmpty())
        blank = parts.at(2).at(0);
    if (mask.isEmpty())
        return QString();

    static const QString qtSpecials = QStringLiteral("AaNnXx90Dd#HhBb><!\\[]{}");
    QString out;
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar c = mask.at(i);
        switch (c.unicode()) {
        case u'0': out += u'9'; break;
        case u'9': out += u'0'; break;
        case u'#': out += u'#'; break;
        case u'L': out += u'A'; break;
        case u'l': out += u'a'; break;
        case u'A': out += u'N'; break;
        case u'a': out += u'n'; break;
        case u'C': out += u'X'; break;
        case u'c': out += u'x'; break;
        case u'!': break; // leading-blank flag: no counterpart, has no effect on the value
        case u'>':
            // A doubled '>' is read as one uppercase switch.
            if (i + 1 < mask.size() && mask.at(i + 1) == u'>') {
                ++i;
            }
            out += u'>';
            break;
        case u'<':
            // "<>" turns case conversion off, which Qt writes as '!'.
            if (i + 1 < mask.size() && mask.at(i + 1) == u'>') {
                out += u'!';
                ++i;
            } else {
                out += u'<';
            }
            break;
        case u'\\':
            // An escape keeps the next character as a literal. A lone '\' at the end of the mask
            // is dropped.
            if (i + 1 < mask.size()) {
                out += u'\\';
                out += mask.at(++i);
            }
            break;
        default:
            // Other characters that Qt reads as mask codes, such as 'D' or 'H', are escaped so
            // they stay literal text.
            if (qtSpecials.contains(c))
                out += u'\\';
            out += c;
        }
    }
    return out + u';' + blank;
}

TDoubleMaskEdit::TDoubleMaskEdit(QWidget *parent)
    : QFrame(parent), m_label(new QLabel(this)), m_edit1(new QLineEdit(this)), m_edit2(new QLineEdit(this))
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    setMidLineWidth(1);
    setFixedHeight(kPanelHeight);
    setMinimumWidth(kMinWidth);
    resize(kMinWidth, kPanelHeight);
    setFocusPolicy(Qt::TabFocus);

    m_label->setObjectName(QStringLiteral("lbLabel"));
    m_edit1->setObjectName(QStringLiteral("edValue1"));
    m_edit2->setObjectName(QStringLiteral("edValue2"));
    QFont lf = font();
    lf.setPixelSize(13);
    m_label->setFont(lf);
    for (QLineEdit *e : {m_edit1, m_edit2}) {
        e->installEventFilter(this);
        e->setAcceptDrops(false); // a text dragged in from elsewhere is pasting it
    }
    // The frame forwards focus to the first edit, so tabbing into the panel starts there.
    setFocusProxy(m_edit1);
    setTabOrder(m_edit1, m_edit2);
    // The first edit's style sheet, which carries the '*' character, is applied once before any
    // colour is set.
    setFirstMasked(false);
    layoutEdits();
}

QString TDoubleMaskEdit::labelText() const
{
    // The unconverted text is kept in a property; only the label's display goes through
    // fnGeoToUnicode.
    return m_label->property("rawText").toString();
}

void TDoubleMaskEdit::setLabelText(const QString &text)
{
    m_label->setProperty("rawText", text);
    m_label->setText(fnGeoToUnicode(text));
}

void TDoubleMaskEdit::setMaskText(const QString &editMask)
{
    m_mask = editMask;
    const QString qtMask = inputMaskFromEditMask(editMask);
    m_edit1->setInputMask(qtMask);
    m_edit2->setInputMask(qtMask);
    // A new mask empties both edits and resets m_value to the empty masked text.
    clear();
}

QFont TDoubleMaskEdit::labelFont() const { return m_label->font(); }
void TDoubleMaskEdit::setLabelFont(const QFont &font) { m_label->setFont(font); }
QFont TDoubleMaskEdit::editFont() const { return m_edit1->font(); }

void TDoubleMaskEdit::setEditFont(const QFont &font)
{
    m_edit1->setFont(font);
    m_edit2->setFont(font);
}

void TDoubleMaskEdit::setEditColor(const QColor &color)
{
    m_editColor = color;
    // The style sheets are rebuilt with the new colour, keeping the first edit's current masked
    // state.
    setFirstMasked(m_edit1->echoMode() == QLineEdit::Password);
}

void TDoubleMaskEdit::setFirstMasked(bool masked)
{
    // The '*' masking character and the edits' colour go through one style sheet each.
    const QString bg = m_editColor.isValid() ? QStringLiteral(" background: %1;").arg(m_editColor.name()) : QString();
    m_edit1->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42;%1 }").arg(bg));
    // The second edit is never masked; with no colour its style sheet is empty.
    m_edit2->setStyleSheet(bg.isEmpty() ? QString() : QStringLiteral("QLineEdit {%1 }").arg(bg));
    m_edit1->setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
}

QString TDoubleMaskEdit::shownValue() const
{
    // Returns m_value only while the first edit still shows it. For example, if the value is "123"
    // and "124" is typed but not confirmed, this returns empty.
    const QString v = m_value.trimmed();
    return editText(m_edit1).trimmed() == v ? v : QString();
}

// In Password mode displayText() gives the echo characters, so the mode is switched to Normal for
// a moment with signals blocked. With an input mask the text includes literals and blanks, so it
// is not empty after clear().
QString TDoubleMaskEdit::editText(const QLineEdit *edit)
{
    if (edit->echoMode() == QLineEdit::Normal)
        return edit->displayText();
    auto *e = const_cast<QLineEdit *>(edit);
    const QSignalBlocker block(e);
    const auto mode = e->echoMode();
    e->setEchoMode(QLineEdit::Normal);
    const QString text = e->displayText();
    e->setEchoMode(mode);
    return text;
}

void TDoubleMaskEdit::setValue(const QString &text)
{
    m_edit1->setText(text);
    m_edit2->setText(text);
    // m_value is read back from the edit, so it holds the text after the mask has formatted it.
    m_value = editText(m_edit1);
}

void TDoubleMaskEdit::clear()
{
    emptyEdits();
    m_value = editText(m_edit1);
}

void TDoubleMaskEdit::emptyEdits()
{
    m_edit1->clear();
    m_edit2->clear();
}

void TDoubleMaskEdit::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    layoutEdits();
}

void TDoubleMaskEdit::layoutEdits()
{
    const int w = width();
    m_label->setGeometry(8, 8, qMax(0, w - 16), 15);
    // For example, a width of 320 gives edits 136 wide at x = 16 and x = 168, leaving 16 on the
    // right.
    const int editWidth = qMax(0, (w - 3 * kMargin) / 2);
    m_edit1->setGeometry(kMargin, kEditTop, editWidth, kEditHeight);
    m_edit2->setGeometry(2 * kMargin + editWidth, kEditTop, editWidth, kEditHeight);
}

bool TDoubleMaskEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_edit1 && watched != m_edit2)
        return QFrame::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn:
        clearClipboard();
        // The first edit is unmasked only when the focus really enters it, not when the window
        // comes back to the front.
        if (!isWindowSwitch(static_cast<QFocusEvent *>(event)) && watched == m_edit1)
            setFirstMasked(false);
        break;
    case QEvent::FocusOut:
        if (!m_busy && !isWindowSwitch(static_cast<QFocusEvent *>(event))) {
            if (watched == m_edit1)
                leaveFirst();
            else
                leaveSecond();
        }
        break;
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        // Only a plain Enter, or one from the keypad, moves on. It is consumed so the edit does
        // not handle it itself.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && !(key->modifiers() & ~Qt::KeypadModifier)) {
            focusNextControl(static_cast<QWidget *>(watched));
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QFrame::eventFilter(watched, event);
}

void TDoubleMaskEdit::leaveFirst()
{
    // During a focus change Qt has already made the new control the focus widget.
    if (QApplication::focusWidget() == m_edit2) {
        setFirstMasked(true);
        clearClipboard();
        return;
    }
    // Leaving the first edit for anywhere other than the second with texts that differ empties
    // both. Equal texts, for example both empty, stay as they are.
    if (editText(m_edit1) != editText(m_edit2)) {
        setFirstMasked(false);
        emptyEdits();
    }
}

void TDoubleMaskEdit::leaveSecond()
{
    // m_busy covers the warning box and the refocus below, whose focus changes would otherwise run
    // the leave handling again.
    m_busy = true;
    setFirstMasked(false);
    if (editText(m_edit1) != editText(m_edit2)) {
        DialogService::warning(window(), QStringLiteral("Double Error!!!"));
        emptyEdits();
        m_edit1->setFocus(Qt::OtherFocusReason);
        m_busy = false;
        return;
    }
    if (m_onCheck) {
        // The check may set mustReturn to false to leave the focus where the user moved it. After
        // a failed check, the emptied text still becomes m_value and valueConfirmed is emitted.
        bool mustReturn = true;
        const bool ok = m_onCheck(editText(m_edit1), mustReturn);
        if (!ok) {
            emptyEdits();
            if (mustReturn)
                m_edit1->setFocus(Qt::OtherFocusReason);
        }
    }
    m_value = editText(m_edit1);
    m_busy = false;
    emit valueConfirmed(m_value);
}

} // namespace zvk
