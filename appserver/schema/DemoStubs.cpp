#include "DemoModel.h"
namespace zvk::schema::demo {
void writeApplications(Context &) {}
void writeDeclarations(Context &) {}
void writeFamilyData(Context &) {}
void writeAllowance(Context &) {}
void writeRemovals(Context &) {}
void writeBank(Context &) {}
void writeGenerations(Context &) {}
void writeFieldWork(Context &) {}
void writeCorrections(Context &) {}
void writeOutsideSources(Context &) {}
}
