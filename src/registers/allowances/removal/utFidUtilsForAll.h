#pragma once
// TfrFidUtilsForAll ("FID Utils"): the three FID utilities every user may run: correction of
// the data, removal of the allowance register's status (with the date of the family's
// application, at most ten days back) and the change of money receivers.

#include "FidUtilityWindow.h"

#include <memory>

class QDateEdit;

namespace Ui { class TfrFidUtilsForAll; }

namespace zvk {

class TfrFidUtilsForAll : public TFidUtilityWindow {
    Q_OBJECT
public:
    explicit TfrFidUtilsForAll(QWidget *parent = nullptr);
    ~TfrFidUtilsForAll() override;

    TDoubleMaskEdit *dmeFID() const;
    QDateEdit *edOpDate() const;
    QLabel *lbProcess() const;
    QWidget *anWait() const;

    /// Days the status-removal date may lie before today.
    static constexpr int kOpDateDaysBack = 10;

protected:
    removal::UtilityInput currentInput() const override;

private:
    std::unique_ptr<Ui::TfrFidUtilsForAll> ui;
};

} // namespace zvk
