#include "Values.h"

namespace zvk {

QString valueTypeName(ValueType t)
{
    switch (t) {
    case ValueType::Null: return QStringLiteral("null");
    case ValueType::Int: return QStringLiteral("int");
    case ValueType::Float: return QStringLiteral("float");
    case ValueType::Text: return QStringLiteral("text");
    case ValueType::Date: return QStringLiteral("date");
    case ValueType::DateTime: return QStringLiteral("datetime");
    case ValueType::Bytes: return QStringLiteral("bytes");
    }
    return QStringLiteral("text");
}

ValueType valueTypeFromName(const QString &name)
{
    const QString n = name.toLower();
    if (n == u"null") return ValueType::Null;
    if (n == u"int" || n == u"integer") return ValueType::Int;
    if (n == u"float" || n == u"double") return ValueType::Float;
    if (n == u"date") return ValueType::Date;
    if (n == u"datetime") return ValueType::DateTime;
    if (n == u"bytes") return ValueType::Bytes;
    return ValueType::Text;
}

bool isNullValue(const QVariant &v)
{
    return !v.isValid() || v.metaType().id() == QMetaType::Nullptr;
}

ValueType valueTypeOf(const QVariant &v)
{
    if (isNullValue(v))
        return ValueType::Null;
    switch (v.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return ValueType::Int;
    case QMetaType::Double:
    case QMetaType::Float:
        return ValueType::Float;
    case QMetaType::QDate:
        return ValueType::Date;
    case QMetaType::QDateTime:
        return ValueType::DateTime;
    case QMetaType::QByteArray:
        return ValueType::Bytes;
    default:
        return ValueType::Text;
    }
}

QVariant normalizeValue(const QVariant &v)
{
    switch (valueTypeOf(v)) {
    case ValueType::Null: return QVariant();
    case ValueType::Int: return QVariant(v.toLongLong());
    case ValueType::Float: return QVariant(v.toDouble());
    case ValueType::Date: return QVariant(v.toDate());
    case ValueType::DateTime: return QVariant(v.toDateTime());
    case ValueType::Bytes: return QVariant(v.toByteArray());
    case ValueType::Text: return QVariant(v.toString());
    }
    return v;
}

Param makeParam(const QString &name, const QVariant &value)
{
    Param p;
    p.name = name;
    p.value = normalizeValue(value);
    p.type = valueTypeOf(p.value);
    return p;
}

int ResultSet::columnIndex(const QString &name) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString dateTimeToText(const QDateTime &dt)
{
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

QString dateToText(const QDate &d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

QDateTime dateTimeFromText(const QString &text)
{
    QString t = text.trimmed();
    if (t.size() >= 11 && t[10] == u'T')
        t[10] = u' ';
    static const char *formats[] = {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss",
                                    "yyyy-MM-dd HH:mm", "yyyy-MM-dd"};
    for (const char *f : formats) {
        QDateTime dt = QDateTime::fromString(t, QString::fromLatin1(f));
        if (dt.isValid())
            return dt;
    }
    if (t.size() > 23) { // more than milliseconds: cut the extra digits
        QDateTime dt = QDateTime::fromString(t.left(23), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        if (dt.isValid())
            return dt;
    }
    return QDateTime();
}

} // namespace zvk
