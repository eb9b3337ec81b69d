#pragma once
// TDoubleMaskEdit: the double-entry input of key numbers (family IDs, private numbers...).
// The user types the value twice in two masked edits; the control accepts it only when both
// entries agree, then lets the owning window check it (onCheck) before it becomes Value.
//
// Entering either edit clears the clipboard, so that a value cannot be pasted from elsewhere.
// Leaving the first edit for the second masks the first with '*'.  Leaving the second edit
// confirms: different entries show "Double Error!!!" and empty both edits (Value keeps its
// previous content); equal entries run onCheck and then become Value.

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;

namespace zvk {

/// The owner's check of a confirmed value: true accepts it; false rejects it, and MustReturn
/// (true on entry) then tells whether the focus goes back to the first edit.
using TDoubleMaskCheckProcedure = std::function<bool(const QString &stValue, bool &MustReturn)>;

/// Qt input mask for a mask of the form "999999999999;0;0" (mask; keep literals; blank
/// character): '0' required digit, '9' optional digit, 'L'/'l' letter, 'A'/'a' letter or
/// digit, 'C'/'c' any character, '>' '<' case, '\' literal.  Blank defaults to '_'.
QString inputMaskFromEditMask(const QString &editMask);

class TDoubleMaskEdit : public QFrame {
    Q_OBJECT
    Q_PROPERTY(QString LabelText READ labelText WRITE setLabelText)
    Q_PROPERTY(QString MaskText READ maskText WRITE setMaskText)
    Q_PROPERTY(QString Value READ value WRITE setValue)
public:
    explicit TDoubleMaskEdit(QWidget *parent = nullptr);

    QString labelText() const;
    void setLabelText(const QString &text);

    QString maskText() const { return m_mask; }
    /// Sets the mask of both edits and empties them and Value.
    void setMaskText(const QString &editMask);

    QFont labelFont() const;
    void setLabelFont(const QFont &font);
    QFont editFont() const;
    void setEditFont(const QFont &font);
    QColor editColor() const { return m_editColor; }
    void setEditColor(const QColor &color);

    /// The confirmed value: the first edit's text with the mask's blank positions (an empty
    /// FID reads "000000000000").
    QString value() const { return m_value; }
    /// The confirmed value, trimmed, while the first edit still shows it; empty otherwise.  A
    /// "Double Error!!!" or a rejected check empties both entries but leaves the value confirmed
    /// before: whatever acts on the input takes this, so nothing is saved or run for a value
    /// the user no longer sees.
    QString shownValue() const;
    /// Puts the text into both edits and into Value; no check runs.
    void setValue(const QString &text);
    /// Empties both edits and sets Value to their blank text.
    void clear();

    void setOnCheck(TDoubleMaskCheckProcedure check) { m_onCheck = std::move(check); }

    QLineEdit *firstEdit() const { return m_edit1; }
    QLineEdit *secondEdit() const { return m_edit2; }
    QLabel *label() const { return m_label; }

    /// The edit text of an edit: what it shows in clear, blanks included.
    static QString editText(const QLineEdit *edit);

signals:
    /// Value was set by a confirmation (not by setValue).
    void valueConfirmed(const QString &value);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutEdits();
    void setFirstMasked(bool masked);
    void emptyEdits();
    void leaveFirst();
    void leaveSecond();

    QLabel *m_label;
    QLineEdit *m_edit1;
    QLineEdit *m_edit2;
    QString m_mask;
    QString m_value;
    QColor m_editColor;
    TDoubleMaskCheckProcedure m_onCheck;
    bool m_busy = false; ///< inside a confirmation (message boxes move the focus meanwhile)
};

} // namespace zvk
