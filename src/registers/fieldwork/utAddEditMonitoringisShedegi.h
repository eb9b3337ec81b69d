#pragma once
// TfrAddEditMonitoringisShedegi: the editor of a monitoring result, one monitor's visit to a
// family.  The FID is typed twice and must be in FAMILY_DATA; the family's postal code,
// region, district, address, score and last declaration date are copied from there and shown
// read-only.  The user types the receiving member's private number twice, the monitor's
// four-digit code (then picks the agent from those with the code), the visit date, the reason
// and a comment.  Next saves and keeps everything but the FID and the private number for the
// next result.
//
// The written acts and the visit forms are twins of this editor (their classes pass their
// FieldFormSpec): another table, other reasons or none, the member check of the private
// number, the agent label, the region names and an editable head of department.

#include "FieldWorkLogic.h"
#include "utAddEditDataForm.h"

#include <memory>

class QButtonGroup;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace Ui { class TfrAddEditMonitoringisShedegi; }

namespace zvk {

class TDoubleMaskEdit;

class TfrAddEditMonitoringisShedegi : public TfrAddEditDataForm {
    Q_OBJECT
public:
    explicit TfrAddEditMonitoringisShedegi(QWidget *parent = nullptr);
    ~TfrAddEditMonitoringisShedegi() override;

    const fieldwork::FieldFormSpec &formKind() const { return m_spec; }

    /// LAST_DECL_REC_ID of the loaded row; 0 for a new record.
    int iDeclRecId = 0;

    // ---- controls ---------------------------------------------------------------------------
    TDoubleMaskEdit *dmeFID() const;
    QLineEdit *edZipCode() const;
    QComboBox *cbRegion() const;
    QComboBox *cbDistrict() const;
    QLineEdit *edAddress() const;
    QDateEdit *edLastVisitDate() const;
    QLineEdit *edScore() const;
    QLineEdit *edUfrosi() const;
    TDoubleMaskEdit *dmePID() const;
    QLineEdit *edSACode() const;
    QLabel *lbSACode() const;
    QComboBox *cbSAgent() const;
    QDateEdit *edVisitDate() const;
    QGroupBox *rgReason() const;
    QLineEdit *edComment() const;

    /// Index of the chosen reason, -1 when none.
    int reasonIndex() const;
    void setReasonIndex(int index);
    /// The last declaration date shows no date.
    bool isLastVisitDateEmpty() const;

    // ---- handlers ---------------------------------------------------------------------------
    /// The family must be in FAMILY_DATA; refused silently (the entries are emptied).
    bool dmeFIDCheck(const QString &stValue, bool &MustReturn);
    /// Copies the family's data after the FID was confirmed.
    void dmeFIDExit();
    /// The receiving member's check (the twins: a member of the family's current data).
    bool dmePIDCheck(const QString &stValue, bool &MustReturn);
    /// Refills the agents with the typed code.
    void edSACodeExit();

protected:
    TfrAddEditMonitoringisShedegi(fieldwork::FieldFormKind kind, QWidget *parent);

    void PrepareData() override;
    bool prSaveData() override;
    void prClearInput() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillDistricts(int regionId);
    void clearFamilyData();
    fieldwork::FieldFormEntry currentEntry() const;
    void focusFault(fieldwork::FieldFormFault f);
    /// The declaration the record refers to; 0 (after the message) when the family has none.
    int resolveDeclaration(const QString &fid);

    const fieldwork::FieldFormSpec &m_spec;
    std::unique_ptr<Ui::TfrAddEditMonitoringisShedegi> ui;
    QButtonGroup *m_reasons;
    double m_score = 0;
    /// The FID of the loaded row (edit): a retyped FID resolves its own declaration.
    QString m_loadedFid;
    /// The family the receiving member's private number was checked against (or loaded with).
    QString m_pidFid;

public:
    ClientDataSet *cdsGetDecl;
    ClientDataSet *cdsCheckDecl;
    ClientDataSet *cdsGetSocAgent;
    ClientDataSet *cdsCheckPID;
};

} // namespace zvk
