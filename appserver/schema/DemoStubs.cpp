#include "DemoModel.h"
namespace zvk::schema::demo {
void writeAllowance(Context &) {}
void writeRemovals(Context &) {}
void writeBank(Context &) {}
void writeGenerations(Context &) {}
void writeFieldWork(Context &) {}
void writeCorrections(Context &) {}
void writeOutsideSources(Context &) {}
}
