#pragma once
// TfrAddEditApps2ForDelete: an entry of the applications removal queue.  The user types the
// FID twice (the family must have an archived application and no pending entry), picks one of
// seven reasons and, for the reason "other", writes a comment of at least six characters.

#include "RemovalLogic.h"
#include "utAddEditDataForm.h"

#include <memory>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace Ui { class TfrAddEditApps2ForDelete; }

namespace zvk {

class TDoubleMaskEdit;

class TfrAddEditApps2ForDelete : public TfrAddEditDataForm {
    Q_OBJECT
public:
    explicit TfrAddEditApps2ForDelete(QWidget *parent = nullptr);
    ~TfrAddEditApps2ForDelete() override;

    QWidget *pnForm() const;
    TDoubleMaskEdit *dmeFID() const;
    QGroupBox *rgMizezi() const;
    QRadioButton *reasonButton(int index) const;
    QLineEdit *edComment() const;
    QLabel *lbCommet() const;

    /// Index of the chosen reason, -1 when none.
    int reasonIndex() const;
    /// Chooses a reason as the user's click does (-1 clears the choice).
    void chooseReason(int index);
    void rgMizeziClick();

    /// The check of a confirmed FID: the family has an archived application and no pending entry.
    bool dmeFIDCheck(const QString &stValue, bool &MustReturn);

protected:
    void PrepareData() override;
    bool prSaveData() override;
    void prClearInput() override;
    void showEvent(QShowEvent *event) override;

private:
    void setReason(int index);
    std::unique_ptr<Ui::TfrAddEditApps2ForDelete> ui;
    QButtonGroup *m_reasons;
    ClientDataSet *cdsCheckFid;
    ClientDataSet *cdsInsertData;
};

} // namespace zvk
