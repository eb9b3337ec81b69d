/*
 * Empty table groups: calling any of these four writes no rows.
 */
#include "DemoModel.h"
namespace zvk::schema::demo {
void writeGenerations(Context &) {}
void writeFieldWork(Context &) {}
void writeCorrections(Context &) {}
void writeOutsideSources(Context &) {}
}
