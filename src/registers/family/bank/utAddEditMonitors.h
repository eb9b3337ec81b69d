#pragma once
// TfrAddEditMonitors: the monitor's findings for a family's latest monitor row - the
// monitor's code, visit date, result (1 to 3), conclusion and comment.  The FID typed (twice)
// decides the row; the record the list hands over is not loaded.

#include "utAddEditDataForm.h"

class QDateEdit;
class QLabel;
class QLineEdit;

namespace zvk {
class TDoubleMaskEdit;
}

namespace zvk::bank {

class TfrAddEditMonitors : public TfrAddEditDataForm {
    Q_OBJECT
public:
    explicit TfrAddEditMonitors(QWidget *parent = nullptr);

    TDoubleMaskEdit *dmeFID;
    QLineEdit *edMonitorCode;
    QLabel *lbMonitorName;
    QDateEdit *edVisitDate;
    QLineEdit *edMonitorResult;
    QLineEdit *edMonitorResultDetails;
    QLineEdit *edComment;
    ClientDataSet *cdsCheck;

    /// The FID check of the double entry (public for the tests of the check order).
    bool dmeFIDCheck(const QString &stValue, bool &MustReturn);
    /// Leaving the code edit: looks the code up among the active monitors.
    void edMonitorCodeExit();
    /// Resets the FID to "000000000000" and gives it the focus.
    void prClearAll();

protected:
    void PrepareData() override;
    bool prSaveData() override;
    void prClearInput() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    /// REC_ID of the active monitor with the code in the edit; -1 when none.
    qint64 activeMonitor(const QString &code);
};

} // namespace zvk::bank
