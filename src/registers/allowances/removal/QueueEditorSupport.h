#pragma once
// Pieces both removal-queue editors use: the FID check against the queue's source and its
// pending entries, and the comment edit that shows legacy-encoded text as Unicode Georgian.

#include "RemovalLogic.h"

#include <QString>

class QLineEdit;
class QWidget;

namespace zvk {

class ClientDataSet;
class TDoubleMaskEdit;

/// The family must exist in the queue's source and have no other pending entry; otherwise
/// the message is shown and the FID is emptied.  A server error is shown too.  recId: the
/// entry being edited (-1 when adding).
bool checkQueueFid(QWidget *owner, ClientDataSet &cds, const removal::QueueDef &q, TDoubleMaskEdit *dme,
                   const QString &fid, int recId);

/// Typed legacy letters show as Unicode Georgian; the keyboard turns Georgian inside the edit.
void setupGeorgianComment(QLineEdit *edit);

} // namespace zvk
