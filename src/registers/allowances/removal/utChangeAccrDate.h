#pragma once
// TfrChangeAccrDate ("Change AccrDate"): sets a new accrual start date of a family in the
// allowance register.  The confirmed FID loads the family's accrual date and comment; OK runs
// CHANGE_ACCR_DATE with the family, the new date (the first day of a month) and the comment.
// The window stays open for the next family.

#include <QDialog>

#include <memory>

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

namespace Ui { class TfrChangeAccrDate; }

namespace zvk {

class ClientDataSet;
class TDoubleMaskEdit;

class TfrChangeAccrDate : public QDialog {
    Q_OBJECT
public:
    explicit TfrChangeAccrDate(QWidget *parent = nullptr);
    ~TfrChangeAccrDate() override;

    TDoubleMaskEdit *dmeFID() const;
    QDateEdit *edAccrDate() const;
    QLineEdit *edComment() const;
    QPushButton *btOk() const;
    QPushButton *btCancel() const;
    QLabel *lbProcess() const;

    /// The check of a confirmed FID: the family must be in the allowance register.
    bool dmeFIDCheck(const QString &stValue, bool &MustReturn);
    /// True when the procedure ran and succeeded.
    bool btOkClick();

    ClientDataSet *cdsPrepare;
    ClientDataSet *cdsExec;

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<Ui::TfrChangeAccrDate> ui;
    QString m_confirmedFid; ///< the FID the check found; OK needs the entry to still show it
    bool m_running = false;
};

} // namespace zvk
