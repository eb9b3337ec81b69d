#pragma once
// TfrListMonitoringisShedegi: the register of monitoring results ("მონიტორინგის შედეგი"),
// searched by visit date and FID or the checked regions and districts.  Supervisors edit and
// delete; a result is authorised through the server procedure after a confirmation, and
// authorised results are silver.  The client does not stop an authorised result from being
// edited or deleted.
//
// The written acts and the visit forms are twins of this list (their classes pass their
// FieldFormSpec): another table and editor, another delete rule, and for the visit forms no
// add and no authorise command.

#include "FieldWorkLogic.h"
#include "utListForm.h"

class QPushButton;

namespace zvk {

class TListAuthorise;

class TfrListMonitoringisShedegi : public TfrListForm {
    Q_OBJECT
public:
    explicit TfrListMonitoringisShedegi(QWidget *parent = nullptr);

    void FormCreate() override;

    const fieldwork::FieldFormSpec &formKind() const { return m_spec; }
    /// The authorise button; null in a register without one.
    QPushButton *btAutorize() const;
    TListAuthorise *authorise() const { return m_authorise; }

public slots:
    void btAutorizeClick();

protected:
    TfrListMonitoringisShedegi(fieldwork::FieldFormKind kind, QWidget *parent);

    void ProcFind() override;
    bool fnAssignEditor() override;
    bool fnAllowDelete() override;
    QVariant dbgListFilteredDataGetCellParams(int row, int column) override;

private:
    const fieldwork::FieldFormSpec &m_spec;
    TListAuthorise *m_authorise = nullptr;
};

} // namespace zvk
