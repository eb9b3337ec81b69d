#pragma once
// The client writes parameters as named markers (`:NAME`, `:[NAME]`) in its command text.
// Databases reached through ODBC take positional `?` markers instead: this rewrites the text
// and lists the names in order, so a repeated name is bound again at each place.

#include "Values.h"

#include <QString>
#include <QStringList>

namespace zvk::server {

struct PositionalText {
    QString text;      ///< the statement with every marker replaced by '?'
    QStringList names; ///< marker names in order of appearance ("FID", "[CUT_DATE]")
};

/// Replaces the named markers outside string literals, quoted and bracketed names and
/// comments.  "::" is left as it stands.
PositionalText toPositionalMarkers(const QString &text);

/// The values for the markers, in order.  Names match without regard to case.  Throws
/// std::invalid_argument naming the first marker that has no parameter.
ParamList bindInOrder(const QStringList &names, const ParamList &params);

} // namespace zvk::server
