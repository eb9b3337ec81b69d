#pragma once
// TfrAddEditApplicationV3Arc: the read-only viewer of an archived application V3 and its
// members with their statuses.  It is the application editor in its archive form: the
// archive tables, the status label lbState, a member status column, no member changes
// (the member edit button stays disabled), no postal-code look-ups, and nothing saved.

#include "utAddEditApplicationV3.h"

namespace zvk {

class TfrAddEditApplicationV3Arc : public TfrAddEditApplicationV3 {
    Q_OBJECT
public:
    explicit TfrAddEditApplicationV3Arc(QWidget *parent = nullptr);
};

} // namespace zvk
