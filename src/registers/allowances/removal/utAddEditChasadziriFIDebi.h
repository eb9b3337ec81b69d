#pragma once
// TfrAddEditChasadziriFIDebi: an entry of the FIDs removal queue.  The user types the FID
// twice (the family must be known and have no pending entry) and a comment of at least five
// characters; the server procedure PR_ADD_FIDS_FOR_DELETE_ALL records the entry with the
// user's region.

#include "utAddEditDataForm.h"

#include <memory>

class QLabel;
class QLineEdit;

namespace Ui { class TfrAddEditChasadziriFIDebi; }

namespace zvk {

class TDoubleMaskEdit;

class TfrAddEditChasadziriFIDebi : public TfrAddEditDataForm {
    Q_OBJECT
public:
    explicit TfrAddEditChasadziriFIDebi(QWidget *parent = nullptr);
    ~TfrAddEditChasadziriFIDebi() override;

    QWidget *pnForm() const;
    TDoubleMaskEdit *dmeFID() const;
    QLineEdit *edComment() const;
    QLabel *lbCommet() const;

    bool dmeFIDCheck(const QString &stValue, bool &MustReturn);

protected:
    void PrepareData() override;
    bool prSaveData() override;
    void prClearInput() override;
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<Ui::TfrAddEditChasadziriFIDebi> ui;
    ClientDataSet *cdsCheckFid;
};

} // namespace zvk
