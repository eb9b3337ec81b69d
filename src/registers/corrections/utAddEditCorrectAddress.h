#pragma once
// TfrAddEditCorrectAddress: a request to correct a declared family's address (village,
// street, house, building, flat) and its authorised representative.  After the FID (typed
// twice) the declaration's address and representative are shown and copied as the starting
// values; the new representative's names and card number come from the civil registry by
// private number.  Requests are added and viewed; they are not changed once entered.
//
// A deceased representative or a failed registry look-up resets the new representative's
// private number, so that the save refuses until a living person is confirmed.

#include "CorrectionsLogic.h"
#include "utAddEditDataForm.h"

#include <memory>

namespace Ui { class TfrAddEditCorrectAddress; }

class QComboBox;
class QLineEdit;

namespace zvk {

class TDoubleMaskEdit;

class TfrAddEditCorrectAddress : public TfrAddEditDataForm {
    Q_OBJECT
public:
    explicit TfrAddEditCorrectAddress(QWidget *parent = nullptr);
    ~TfrAddEditCorrectAddress() override;

    TDoubleMaskEdit *dmeFID() const;
    /// A control by object name (edOldZipCode, edCity, edFO_PID, ...).
    QLineEdit *edit(const char *name) const;
    QComboBox *edVillage() const;
    QComboBox *edAddress() const;

    /// The FID check (both entries agree): the family must have a declaration.
    bool dmeFIDCheck(const QString &fid, bool &mustReturn);
    /// Leaving the confirmed FID: the declaration's address and representative, old and new.
    void dmeFIDExit();
    /// Leaving the representative's private number: names and card from the civil registry.
    void edFO_PIDExit();

    /// The request as typed (texts legacy-encoded as stored).
    corrections::AddressCorrection request() const;

protected:
    void PrepareData() override;
    bool prSaveData() override;
    void prClearInput() override;

private:
    void applyVillageRule();
    void fillLists();
    void resetRepresentativePid();

    std::unique_ptr<Ui::TfrAddEditCorrectAddress> ui;
    ClientDataSet *cdsCheckDecl;
    corrections::AddressPart m_old; ///< the declaration's values, as stored
};

} // namespace zvk
