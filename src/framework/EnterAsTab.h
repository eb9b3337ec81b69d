#pragma once
// Makes the Enter key move the focus to the next control of one window, as Tab does.
// A focused push button is clicked instead (Enter on a button presses it), check boxes and
// radio buttons are left as they are, and multi-line text edits keep their Enter.

#include <QObject>
#include <QPointer>

class QWidget;

namespace zvk {

class EnterAsTab : public QObject {
    Q_OBJECT
public:
    /// Acts on every widget of root's window; owned by root.
    explicit EnterAsTab(QWidget *root);
    ~EnterAsTab() override;

    void setEnabled(bool on) { m_enabled = on; }
    bool isEnabled() const { return m_enabled; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_root;
    bool m_enabled = true;
};

/// Moves the focus from `from` to the next control of its window that takes Tab focus.
bool focusNextControl(QWidget *from);

} // namespace zvk
