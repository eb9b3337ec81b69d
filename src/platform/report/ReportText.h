#pragma once
// Text encodings met in report templates and report data, and their display form.

#include <QString>
#include <QVariant>

namespace zvk::report {

enum class TextEncoding {
    Unicode,    ///< drawn as it stands
    Legacy,     ///< legacy 8-bit Georgian font encoding (Latin-1 code points), see GeoText.h
    LatinKeyed, ///< Latin letters typed for a Latin-keyed Georgian display font ("TariRi" = თარიღი)
};

/// Maps each Latin letter of the Latin-keyed Georgian display fonts to its Unicode Georgian
/// letter (a=ა, b=ბ, ... T=თ, R=ღ, S=შ, C=ჩ, Z=ძ, W=ჭ, J=ჟ); every other character is copied.
QString latinKeyedToUnicode(const QString &text);

/// The Unicode form of a text written in the given encoding.
QString toDisplay(const QString &text, TextEncoding encoding);

/// A field value as printed: dates "dd/MM/yyyy" (date-times with a time of day add
/// "hh:mm:ss"), numbers in their shortest exact form, NULL as empty text.
QString formatValue(const QVariant &value);

} // namespace zvk::report
