/*
 * Translates file dialog filters and completes chosen file names.
 */
#include "gui/GuiSupport.h"

#include <QStringList>
#include <filesystem>

namespace tess::gui {

QString QtFilterFromPlatform(const std::string& filter) {
  const QStringList parts = Q(filter).split('|');
  QStringList entries;
  // Names and patterns alternate, so a last name without a pattern part is dropped.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns;
    for (QString p : parts[i + 1].split(';', Qt::SkipEmptyParts)) {
      p = p.trimmed();
      patterns << (p == "*.*" ? QStringLiteral("*") : p);
    }
    QString name = parts[i].trimmed();
    entries << QStringLiteral("%1 (%2)").arg(name, patterns.join(' '));
  }
  return entries.join(QStringLiteral(";;"));
}

std::string WithDefaultExtension(const std::string& fileName, const std::string& defaultExt) {
  if (fileName.empty() || defaultExt.empty()) return fileName;
  // Whatever follows the last dot counts as an extension: with default "txt", "net.v2" stays as it
  // is and "net" becomes "net.txt".
  if (std::filesystem::path(fileName).has_extension()) return fileName;
  return fileName + "." + defaultExt;
}

}  // namespace tess::gui
