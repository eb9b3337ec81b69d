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

// All writing and reading below uses this namespace, so operationResult can find the result
// elements that roundTrip writes.
const QString Ns = QStringLiteral("http://tempuri.org/");

/// Writing a value that was read and reading it again must give the same value.
template <typename T, typename Same>
void roundTrip(const T &value, const QString &op, Same same)
{
    // Writes the value as the Result element of a new op+"Response" payload, parses that envelope
    // again and reads it back with T::read; a missing result or a difference found by `same` stops
    // the process with __builtin_trap, which the fuzzer reports as a crash.
    soap::EnvelopeWriter w;
    w.beginPayload(op + QStringLiteral("Response"), Ns);
    value.write(w, op + QStringLiteral("Result"));
    const soap::XmlNode payload = soap::parseEnvelope(w.finish());
    const soap::XmlNode *result = soap::operationResult(payload, op, Ns);
    if (!result || !same(value, T::read(*result, Ns)))
        __builtin_trap();
}

// Field-by-field equality over the listed members of the person record.
bool samePerson(const services::PersonInfoZVK &a, const services::PersonInfoZVK &b)
{
    return a.BirthDate == b.BirthDate && a.FirstName == b.FirstName && a.LastName == b.LastName
           && a.IdCardSerial == b.IdCardSerial && a.IdCardNumber == b.IdCardNumber && a.Gender == b.Gender
           && a.IsPersonDead == b.IsPersonDead && a.PersonID == b.PersonID && a.RegionID == b.RegionID
           && a.ResponseCode == b.ResponseCode && a.Photos == b.Photos && a.DocumentStatusEnum == b.DocumentStatusEnum;
}

void readAnswer(const QByteArray &bytes)
{
    // A SoapError thrown here for a bad envelope is caught in LLVMFuzzerTestOneInput.
    const soap::XmlNode payload = soap::parseEnvelope(bytes);
    // The operation name drops a trailing "Response" of 8 letters, so "GetExtractResponse" gives
    // "GetExtract"; an answer without a result element ends the check quietly.
    const QString op = payload.name.endsWith(u"Response") ? payload.name.chopped(8) : payload.name;
    const soap::XmlNode *result = soap::operationResult(payload, op, Ns);
    if (!result)
        return;
    // A GetExtract answer is read as GetExtractResultEntity; every other operation name is read as
    // ResultEntity.
    if (op == u"GetExtract") {
        const auto e = services::GetExtractResultEntity::read(*result, Ns);
        roundTrip(e, op, [](const auto &a, const auto &b) {
            return a.Extract_Specified() == b.Extract_Specified() && a.Extract() == b.Extract()
                   && a.ExtensionData_Specified() == b.ExtensionData_Specified()
                   && a.ResultStatus_Specified() == b.ResultStatus_Specified()
                   && (!a.ResultStatus()
                       || (a.ResultStatus()->StatusCode() == b.ResultStatus()->StatusCode()
                           && a.ResultStatus()->StatusDescription() == b.ResultStatus()->StatusDescription()));
        });
    } else {
        const auto r = services::ResultEntity::read(*result, Ns);
        roundTrip(r, op, [](const auto &a, const auto &b) {
            return a.PersonInfoDate == b.PersonInfoDate && a.DataSource == b.DataSource && a.Shedegi == b.Shedegi
                   && a.PersonInformacia.has_value() == b.PersonInformacia.has_value()
                   && (!a.PersonInformacia || samePerson(*a.PersonInformacia, *b.PersonInformacia));
        });
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // fromRawData wraps the fuzzer's buffer without copying it; the buffer stays valid for the
    // whole call.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    // Only SoapError is caught, so any other exception that escapes ends the run as a failure.
    try {
        readAnswer(bytes);
    } catch (const soap::SoapError &) {
    }
    // The same bytes, taken as UTF-8, also go to the simple value parsers; a dateTime that parses
    // is written out and parsed again. The results are thrown away, because only crashes and hangs
    // matter here.
    const QString text = QString::fromUtf8(bytes);
    if (const auto dt = soap::XsDateTime::fromXml(text))
        (void)soap::XsDateTime::fromXml(dt->toXml());
    (void)soap::parseBase64(text);
    (void)soap::parseXsInteger(text, -32768, 32767);
    (void)soap::parseXsBoolean(text);
    (void)soap::actionFromContentType(bytes);
    return 0;
}
