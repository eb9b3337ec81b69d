#pragma once
// A single-line edit that switches the keyboard layout by itself: on entry to the Georgian
// layout (when ChangeToGeo is set), on exit always back to the Latin layout.

#include <QLineEdit>

namespace zvk::keyboard {

class TGeoEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(bool ChangeToGeo READ changeToGeo WRITE setChangeToGeo)
public:
    explicit TGeoEdit(QWidget *parent = nullptr);

    bool changeToGeo() const { return fChangeGeo; }
    void setChangeToGeo(bool on) { fChangeGeo = on; }

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool fChangeGeo = false;
};

} // namespace zvk::keyboard

using zvk::keyboard::TGeoEdit;
