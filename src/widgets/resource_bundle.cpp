/*
 * Registers the bundle file with Qt's resource system and reads items from it by kind and id. The
 * item functions take no ResourceBundle: they look in Qt's global resource tree, so they find
 * bundle items just while a loaded ResourceBundle lives.
 */
#include "widgets/resource_bundle.h"

#include <QFile>
#include <QFileInfo>
#include <QResource>

#include "core/services.h"

namespace zh {
namespace {

// Items live under this root of the resource tree, one folder per kind.
QString ItemPath(const char* kind, int id, const char* extension) {
  // For example, kind "bitmap", id 12 and extension "png" give ":/zkres/bitmap/12.png".
  return QStringLiteral(":/zkres/%1/%2.%3").arg(kind).arg(id).arg(extension);
}

bool Exists(const QString& path, const char* kind, int id) {
  if (QFileInfo::exists(path)) return true;
  LogLine("Resource " + std::string(kind) + " " + std::to_string(id) + " not found");
  return false;
}

}  // namespace

bool ResourceBundle::Load(const std::string& dataFolder) {
  // The former bundle goes first, so a failed load leaves this object with none. path_ is set
  // after registration succeeds, which keeps it a true sign of what Unload has to undo.
  Unload();
  QString path = QString::fromStdString(dataFolder) + '/' + kFileName;
  if (!QFileInfo(path).isFile() || !QResource::registerResource(path)) return false;
  path_ = path;
  return true;
}

void ResourceBundle::Unload() {
  if (path_.isEmpty()) return;
  QResource::unregisterResource(path_);
  path_.clear();
}

QPixmap ResourceBitmap(int id) {
  QString path = ItemPath("bitmap", id, "png");
  return Exists(path, "bitmap", id) ? QPixmap(path) : QPixmap();
}

QIcon ResourceIcon(int id) {
  QString path = ItemPath("icon", id, "png");
  return Exists(path, "icon", id) ? QIcon(path) : QIcon();
}

QString ResourceText(int id) {
  QString path = ItemPath("text", id, "txt");
  if (!Exists(path, "text", id)) return {};
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}  // namespace zh
