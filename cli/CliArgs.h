#pragma once

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

// The command line of one command: options with a value ("--pattern P"), flags
// ("--dry-run") and the file arguments; "--" ends the options.
struct CliArgs {
  QMap<QString, QString> values;
  QSet<QString> flags;
  QStringList paths;

  // False with a message for the user when an option is unknown or lacks its value.
  bool parse(const QStringList &args, const QStringList &withValue, const QStringList &flagNames,
             QString *problem);
  bool has(const QString &name) const { return values.contains(name) || flags.contains(name); }
};
