/*
 * Sorts one command's arguments into option values, flags and paths, and stops with a message at
 * the first unknown option or at a value option that ends the list.
 */
#include "cli/CliArgs.h"

bool CliArgs::parse(const QStringList &args, const QStringList &withValue,
                    const QStringList &flagNames, QString *problem) {
  bool optionsDone = false;
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString &a = args[i];
    // A lone "-" counts as a path.
    if (optionsDone || !a.startsWith(u'-') || a.size() == 1) {
      paths << a;
    } else if (a == u"--") {
      optionsDone = true;
    } else if (flagNames.contains(a)) {
      flags.insert(a);
    } else if (withValue.contains(a)) {
      if (i + 1 >= args.size()) {
        *problem = QStringLiteral("option %1 needs a value").arg(a);
        return false;
      }
      // A repeated option keeps its last value.
      values.insert(a, args[++i]);
    } else {
      *problem = QStringLiteral("unknown option \"%1\"").arg(a);
      return false;
    }
  }
  return true;
}
