#include "PersonLookup.h"

#include "AppContext.h"
#include "PersonInfoService.h"

namespace zvk::applications {

std::optional<PersonAnswer> lookupPersonAnswer(const QString &privateNumber)
{
    try {
        WaitIndicator wait;
        const services::PersonInfoZVK p = services::lookupPerson(privateNumber.trimmed());
        PersonAnswer a;
        if (p.BirthDate)
            a.birthDate = p.BirthDate->date();
        a.dead = p.IsPersonDead;
        a.firstName = p.FirstName;
        a.lastName = p.LastName;
        return a;
    } catch (...) {
        // transport, SOAP fault, unreadable answer or no person: a failed look-up
        return std::nullopt;
    }
}

} // namespace zvk::applications
