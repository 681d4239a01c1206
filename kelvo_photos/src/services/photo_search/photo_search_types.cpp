/*
 * Takes the first year out of a free-text query and turns it into a time range, leaving the other
 * words as the text to look for.
 */
#include "services/photo_search/photo_search_types.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>

namespace kelvo {
namespace {

std::int64_t localNewYear(int year) {
  return QDateTime(QDate(year, 1, 1), QTime(0, 0), Qt::LocalTime).toMSecsSinceEpoch();
}

}  // namespace

YearSplit yearIn(const QString& query) {
  static const QRegularExpression year(QStringLiteral("(^|\\s)((?:19|20)[0-9][0-9])(?=\\s|$)"),
                                       QRegularExpression::UseUnicodePropertiesOption);
  static const QRegularExpression spaces(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
  const QRegularExpressionMatch match = year.match(query);
  YearSplit split;
  if (!match.hasMatch()) {
    split.rest = query.trimmed();
    return split;
  }
  const int y = match.captured(2).toInt();
  // In "beach 2019 sunset" the match is " 2019", so the joined text is "beach", two spaces and
  // "sunset", which collapse to "beach sunset" below.
  QString rest = query.left(match.capturedStart(0)) + QLatin1Char(' ') + query.mid(match.capturedEnd(0));
  split.rest = rest.replace(spaces, QStringLiteral(" ")).trimmed();
  split.from = localNewYear(y);
  split.until = localNewYear(y + 1);
  return split;
}

}  // namespace kelvo
