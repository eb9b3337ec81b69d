#pragma once
// Makes combo boxes drop their list down when the user tabs into them (the lists of the
// correction editors "drop down on entry").  Owned by the first combo box it watches.

#include <QObject>

class QComboBox;

namespace zvk {

class TDropDownOnEntry : public QObject {
    Q_OBJECT
public:
    /// Watches the combo boxes; a combo box without items or disabled stays closed.
    static void install(std::initializer_list<QComboBox *> combos);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};

} // namespace zvk
