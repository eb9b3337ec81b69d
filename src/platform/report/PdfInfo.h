#pragma once
// Document information of a PDF file (title, author, subject, creator), added to a finished
// document as an incremental update: a new information dictionary, a cross-reference section
// for it and a trailer pointing back to the original one.  The original bytes stay untouched.

#include "PreparedReport.h"

#include <QByteArray>

namespace zvk::report {

/// The document with its information dictionary replaced; the input unchanged when it is not
/// a PDF whose trailer can be read.
QByteArray withDocumentInfo(const QByteArray &pdf, const PdfSettings &settings);

/// A PDF text string: literal form for printable ASCII, UTF-16BE hexadecimal otherwise.
QByteArray pdfTextString(const QString &text);

} // namespace zvk::report
