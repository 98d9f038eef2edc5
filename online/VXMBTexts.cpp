/*
 * Formats the lookup's status and alert texts through the localizer, with the English wording
 * serving as the key.
 */
#include "online/VXMBTexts.h"

#include "platform/Localizer.h"

namespace VXMBTexts {

QString searching(const QString &query) {
  return Localizer::format(QStringLiteral("Searching %@..."), query);
}

QString found(qsizetype count) {
  // The count is widened to 64 bits to match the %ld placeholder.
  return Localizer::format(QStringLiteral("Did find %ld result."), qint64(count));
}

QString searchFailed(const QMKError &error) {
  QString text =
      Localizer::trFormat(QStringLiteral("Did not find any similar tracks.(%@)"), error.message);
  // A 503 answer adds a second line saying the service was used too often.
  if (error.code == 503)
    text += Localizer::tr(
        QStringLiteral("\nYou may use the search service too offen, Please try again later!"));
  return text;
}

QString albumFailed(const QMKError &error) {
  return Localizer::trFormat(QStringLiteral("Album information could not be loaded.(%@)"),
                             error.message);
}

}  // namespace VXMBTexts
