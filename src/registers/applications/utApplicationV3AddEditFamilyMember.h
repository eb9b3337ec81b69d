#pragma once
// TfrApplicationV3AddEditFamilyMember ("Add/ Edit Family Member"): one family member of an
// application V3, checked against the civil registry.  OK is enabled only once the registry
// confirmed the private number with the typed birth date (the names are then filled).

#include "ApplicationV3Logic.h"

#include <QDialog>
#include <memory>

namespace Ui { class TfrApplicationV3AddEditFamilyMember; }

class QDateEdit;
class QLineEdit;
class QPushButton;

namespace zvk {

class TDoubleMaskEdit;

class TfrApplicationV3AddEditFamilyMember : public QDialog {
    Q_OBJECT
public:
    explicit TfrApplicationV3AddEditFamilyMember(QWidget *parent = nullptr);
    ~TfrApplicationV3AddEditFamilyMember() override;

    /// Presets the dialog with a member's values (editing); OK stays disabled until the
    /// private number is confirmed again.
    void preset(const applications::FamilyMember &m);
    /// The member as typed and confirmed.
    applications::FamilyMember member() const;

    QDateEdit *edBirthDate() const;
    TDoubleMaskEdit *dmePID() const;
    QLineEdit *edFirstName() const;
    QLineEdit *edLastName() const;
    QPushButton *btOk() const;
    QPushButton *btCancel() const;

    /// The check of a confirmed private number (public for tests).
    bool dmePIDCheck(const QString &stValue, bool &MustReturn);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void clearNames();
    bool hasNames() const;
    std::unique_ptr<Ui::TfrApplicationV3AddEditFamilyMember> ui;
};

} // namespace zvk
