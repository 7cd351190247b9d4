// Small conversions between the model's platform types and Qt.
#pragma once

#include <QColor>
#include <QString>
#include <string>

#include "controls/Controls.h"

namespace tess::gui {

// The model's colours are 0x00BBGGRR.
inline QColor ToQColor(TColor c) {
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                static_cast<int>((c >> 16) & 0xFF));
}

inline QString Q(const std::string& s) { return QString::fromStdString(s); }
inline std::string S(const QString& s) { return s.toStdString(); }

// "Text Files|*.txt|All Files|*.*" -> "Text Files (*.txt);;All Files (*)".
// Patterns of one entry are separated by ';' on the platform and by blanks in
// Qt; "*.*" means every file (on this system a name need not have a dot).
QString QtFilterFromPlatform(const std::string& filter);

// A chosen name without an extension gets the dialog's default extension,
// as the platform's dialogs do.
std::string WithDefaultExtension(const std::string& fileName, const std::string& defaultExt);

}  // namespace tess::gui
