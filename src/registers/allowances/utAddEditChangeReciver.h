#pragma once
// TfrAddEditChangeReciver: the editor of a request to change the receiver of a family's
// allowance.  The FID (a family with an assignment), the current receiver (the assignment's
// main person) and the new receiver (another member of the same assignment) are each typed
// twice and checked as soon as both entries agree.

#include "ChangeReciverLogic.h"
#include "utAddEditDataForm.h"

#include <memory>

namespace Ui { class TfrAddEditChangeReciver; }

namespace zvk {

class TDoubleMaskEdit;

class TfrAddEditChangeReciver : public TfrAddEditDataForm {
    Q_OBJECT
public:
    explicit TfrAddEditChangeReciver(QWidget *parent = nullptr);
    ~TfrAddEditChangeReciver() override;

    TDoubleMaskEdit *dmeFID() const;
    TDoubleMaskEdit *dmePID_OLD() const;
    TDoubleMaskEdit *dmePID_New() const;

    bool dmeFIDCheck(const QString &stValue, bool &MustReturn);
    bool dmePID_OLDCheck(const QString &stValue, bool &MustReturn);
    bool dmePID_NewCheck(const QString &stValue, bool &MustReturn);

protected:
    void PrepareData() override;
    bool prSaveData() override;
    void prClearInput() override;
    void showEvent(QShowEvent *event) override;

private:
    /// Runs one check; on failure shows the message and empties `edit`.
    bool check(TDoubleMaskEdit *edit, const QString &sql, const QString &pid, const QString &message,
               bool &MustReturn, const QString &fid);

    /// The families the current and the new receiver were checked against (or loaded with).
    QString m_pidOldFid, m_pidNewFid;

    std::unique_ptr<Ui::TfrAddEditChangeReciver> ui;
    ClientDataSet *cdsCheckFid;
};

} // namespace zvk
