#pragma once
// Writes protocol answers straight into CBOR bytes with QCborStreamWriter, without building
// a QCborValue tree first: a list of 100k rows costs one pass and one buffer.  The bytes
// decode to exactly what zvk::protocol::encodeResultSet describes.

#include "Values.h"

#include <QByteArray>
#include <QList>

namespace zvk::server {

/// {"columns": [...], "rows": [[...], ...]}
QByteArray encodeResultSet(const ResultSet &rs);

/// Renames repeated column names (compared without case) to NAME_1, NAME_2, ... so that the
/// client can find every field by name.
void makeColumnNamesUnique(QList<Column> &columns);

} // namespace zvk::server
