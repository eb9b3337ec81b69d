#pragma once
// The in-memory model the demo data generator writes from, and the parts every table group
// shares.  Internal to the schema library.

#include "Schema.h"
#include "SqliteUtil.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

struct sqlite3;

namespace zvk::schema::demo {

/// Small deterministic generator (SplitMix64): the same seed gives the same numbers on every
/// platform and library version, unlike the standard distributions.
class Rng {
public:
    explicit Rng(quint64 seed) : m_state(seed) {}
    quint64 next()
    {
        quint64 z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    /// A number from lo to hi inclusive.
    int range(int lo, int hi) { return hi <= lo ? lo : lo + int(next() % quint64(hi - lo + 1)); }
    bool chance(int percent) { return range(0, 99) < percent; }
    template<typename T> const T &pick(const QList<T> &list) { return list.at(range(0, int(list.size()) - 1)); }

private:
    quint64 m_state;
};

struct Region {
    int id = 0;
    QString name; ///< Unicode
};

struct Dept {
    int deptId = 0;   ///< region * 100 + n
    int regionId = 0;
    QString name;     ///< Unicode
    QStringList zips; ///< its postal codes (4 digits)
};

struct Person {
    int itemNo = 0;
    QString pid;      ///< 11 digits
    QString first;    ///< Unicode
    QString last;     ///< Unicode
    QString geoFirst; ///< legacy encoding of first
    QString geoLast;  ///< legacy encoding of last
    QDate birth;
    int sex = 1;      ///< 1 male, 0 female
};

struct Family {
    int index = 0;
    QString fid;      ///< 12 digits
    int regionId = 0; ///< region (1..13)
    int deptId = 0;   ///< department (region * 100 + n)
    QString zip;
    QString city;     ///< Unicode: the department's town
    QString village;  ///< Unicode, may be empty
    QString street;   ///< Unicode
    QString addressNo;
    QString home1;
    QString phone;
    QList<Person> members; ///< members.first() is the family's representative
    int score = 0;         ///< family score
    int ownerUserId = 0;   ///< the case worker who registered it
    QDateTime registered;  ///< the application's entry moment
    int agentIndex = 0;    ///< social agent who visited it
    QString fullAddress() const; ///< Unicode
    // Legacy encodings, computed once (most older tables store text so).
    QString geoCity, geoVillage, geoStreet, geoAddress;
};

struct Agent {
    int recId = 0;
    QString sacode;   ///< 4 digits
    QString fullName; ///< Unicode
    int deptId = 0;
    bool running = true;
};

/// Everything the table groups share.
struct Context {
    sqlite3 *db = nullptr;
    int scale = 0;
    quint32 seed = 0;
    QDate today;
    QDateTime now;
    QList<Region> regions;
    QList<Dept> depts;
    QList<DemoUser> users;
    QList<Family> families;
    QList<Agent> agents;

    /// Each group draws from its own stream so that adding a group changes no other table.
    Rng rngFor(const char *group) const;
    /// A recent moment: about a fifth today, a fifth yesterday, the rest within two years.
    QDateTime recentMoment(Rng &rng) const;
    /// A moment on the given day with a random time of office hours.
    QDateTime onDay(Rng &rng, const QDate &day) const;
    const Dept &dept(int deptId) const;
    /// The users that work in a department's region (falls back to all users).
    int ownerFor(Rng &rng, int regionId) const;

    /// The REC_ID (rowid) the last INSERT on the connection assigned.
    qint64 lastId() const;
    /// Prepared INSERT of the named columns.
    detail::Statement insert(const QString &table, const QStringList &columns) const;
};

/// Legacy encoding of a Unicode Georgian text (most older tables store it so).
QString geo(const QString &unicode);

/// Builds regions, departments, users, agents and families from the seed (no database access).
void buildModel(Context &ctx);

// Table groups, each writing one group of related tables from the model.
void writeLookups(Context &ctx);
void writeDepts(Context &ctx);
void writeUsers(Context &ctx);
void writePostalCodes(Context &ctx);
void writeApplications(Context &ctx);
void writeDeclarations(Context &ctx);
void writeFamilyData(Context &ctx);
void writeAllowance(Context &ctx);
void writeRemovals(Context &ctx);
void writeBank(Context &ctx);
void writeGenerations(Context &ctx);
void writeFieldWork(Context &ctx);
void writeCorrections(Context &ctx);
void writeOutsideSources(Context &ctx);
void writeFamilyInfo(Context &ctx);

/// The families with documented numbers for the demo walkthrough (FID, what it shows).
QList<QPair<QString, QString>> documentedFamilies();

} // namespace zvk::schema::demo
