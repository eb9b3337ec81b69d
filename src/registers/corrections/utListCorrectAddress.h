#pragma once
// TfrListCorrectAddress: the requests to correct families' addresses and representatives.
// Privileged users delete requests; the authorise command hands a request to the server,
// which applies it (STATE 100, silver); it stays available for authorised requests.  The
// edit button opens a request read-only: requests are not changed once entered.

#include "CorrectionListBase.h"

namespace zvk {

class TfrListCorrectAddress : public TCorrectionListBase {
    Q_OBJECT
public:
    explicit TfrListCorrectAddress(QWidget *parent = nullptr);

    void FormCreate() override;

protected:
    bool fnAssignEditor() override;
    bool fnAllowDelete() override;
};

} // namespace zvk
