// Feeds arbitrary bytes to everything that reads a service's answer: the envelope and fault
// reader, the wrappers of both services' operations, the record types and the simple
// values.  Any input must end in a value or a SoapError, never in a crash or a hang.
#include "PersonInfoService.h"
#include "SoapEnvelope.h"
#include "SoapError.h"
#include "ZVK_Service_ORVEK_ADD.h"

#include <cstddef>
#include <cstdint>

using namespace zvk;

namespace {

const QString Ns = QStringLiteral("http://tempuri.org/");

void readAnswer(const QByteArray &bytes)
{
    const soap::XmlNode payload = soap::parseEnvelope(bytes);
    const QString op = payload.name.endsWith(u"Response") ? payload.name.chopped(8) : payload.name;
    const soap::XmlNode *result = soap::operationResult(payload, op, Ns);
    if (!result)
        return;
    if (op == u"GetExtract") {
        const auto e = services::GetExtractResultEntity::read(*result, Ns);
        (void)e.Extract().size();
    } else {
        const auto r = services::ResultEntity::read(*result, Ns);
        if (r.PersonInformacia && r.PersonInformacia->BirthDate)
            (void)r.PersonInformacia->BirthDate->date().year();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        readAnswer(bytes);
    } catch (const soap::SoapError &) {
    }
    const QString text = QString::fromUtf8(bytes);
    if (const auto dt = soap::XsDateTime::fromXml(text))
        (void)soap::XsDateTime::fromXml(dt->toXml());
    (void)soap::parseBase64(text);
    (void)soap::parseXsInteger(text, -32768, 32767);
    (void)soap::parseXsBoolean(text);
    (void)soap::actionFromContentType(bytes);
    return 0;
}
