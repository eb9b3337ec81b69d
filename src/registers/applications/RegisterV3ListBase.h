#pragma once
// The common part of the three V3 registers (applications, their archive, declarations):
// the member's private-number filter beside the FID filter, the search statement with its
// filter precedence (FID, private number, regions), and the rows' authorisation state.

#include "RegisterQuery.h"
#include "utListForm.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace zvk {

class TListAuthorise;

class TfrRegisterV3ListBase : public TfrListForm {
    Q_OBJECT
public:
    TfrRegisterV3ListBase(applications::RegisterKind kind, QWidget *parent = nullptr);

    QLineEdit *edPID() const { return m_edPID; }
    QLabel *Label5() const { return m_label5; }
    /// The authorisation button (null in the archive).
    QPushButton *btAutorize() const;
    /// The authorise command of the list (null in the archive).
    TListAuthorise *authorise() const { return m_authorise; }

    /// The filter as the search reads it now.
    applications::RegisterFilter currentFilter() const;
    /// What a delete shows when another user authorised the row since the list was read.
    static const QString &authorisedMeanwhileMessage();

public slots:
    void btAutorizeClick();

protected:
    void ProcFind() override;
    void cdsListFilteredDataAfterOpen() override;
    void cdsListFilteredDataAfterScroll() override;
    /// Add is offered to users of a region, and to user 91.
    void applyAddRule();
    /// An open row only: another user may have authorised it since the list was read.
    bool fnStillDeletable(int recId) override;
    /// The current row's REC_STATE is 0.
    bool currentRowOpen() const;
    /// Silver for an authorised row (REC_STATE 100), the default colour otherwise.
    QVariant authorisedColour(int row) const;
    /// Enables btEdit and btDelete from the current row (btAutorize follows the row by itself).
    virtual void updateStateButtons();

    applications::RegisterKind m_kind;

private:
    QLabel *m_label5;
    QLineEdit *m_edPID;
    TListAuthorise *m_authorise = nullptr;
};

} // namespace zvk
