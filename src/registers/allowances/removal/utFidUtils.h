#pragma once
// TfrFidUtils ("FID Utils"): sixteen maintenance procedures on one family (restore from
// history, recalculate, move to history, unblock...), for privileged users.  Three of them
// also send the comment, which must not be blank; the date sent is today.

#include "FidUtilityWindow.h"

#include <memory>

class QLineEdit;

namespace Ui { class TfrFidUtils; }

namespace zvk {

class TfrFidUtils : public TFidUtilityWindow {
    Q_OBJECT
public:
    explicit TfrFidUtils(QWidget *parent = nullptr);
    ~TfrFidUtils() override;

    TDoubleMaskEdit *dmeFID() const;
    QLineEdit *edComment() const;
    QLabel *lbProcess() const;
    QWidget *anWait() const;

protected:
    removal::UtilityInput currentInput() const override;

private:
    std::unique_ptr<Ui::TfrFidUtils> ui;
};

} // namespace zvk
