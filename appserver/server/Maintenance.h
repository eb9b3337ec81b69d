#pragma once
// The maintenance commands of zvk-appserver, run instead of a server:
//   zvk-appserver --data DIR --backup OUT    consistent copy of every database of DIR into the
//                                            new folder OUT, also while a server on DIR writes
//   zvk-appserver --data NEWDIR --restore IN puts the backup IN into the empty folder NEWDIR
// `--config FILE` may give the data folder (key "data"); the command line wins.

#include <QStringList>
#include <optional>

namespace zvk::server {

/// When the arguments (without the program name) ask for a maintenance command, runs it and
/// returns the program's exit code (0 done, 1 failed, 2 unusable arguments), after printing
/// what happened; otherwise returns nothing and the server starts as usual.
std::optional<int> runMaintenance(const QStringList &arguments);

} // namespace zvk::server
