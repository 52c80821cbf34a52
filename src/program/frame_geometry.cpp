#include "program/frame_geometry.h"

#include <QDataStream>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "core/toolbox/profile_file.h"

namespace zh {

namespace {
constexpr quint32 kGeometryMagic = 0x1D9D0CB;
}  // namespace

std::optional<QRect> SavedNormalGeometry(const QByteArray& saved) {
  QDataStream stream(saved);
  stream.setVersion(QDataStream::Qt_4_0);
  quint32 magic = 0;
  quint16 major = 0, minor = 0;
  QRect frameRect, normalRect;
  stream >> magic >> major >> minor >> frameRect >> normalRect;
  if (stream.status() != QDataStream::Ok || magic != kGeometryMagic || major < 1) return std::nullopt;
  return normalRect;
}

bool RestoreFrameGeometry(QWidget& frame, const QByteArray& saved) {
  const std::optional<QRect> normal = SavedNormalGeometry(saved);
  if (!normal || normal->isEmpty()) return false;
  bool onScreen = false;
  for (const QScreen* screen : QGuiApplication::screens())
    onScreen = onScreen || screen->availableGeometry().intersects(*normal);
  return onScreen && frame.restoreGeometry(saved);
}

QByteArray FrameGeometryText(const QWidget& frame) { return frame.saveGeometry().toBase64(); }

void SaveFrameGeometry(const QWidget& frame) {
  ProfileFile file;
  if (!file.OpenDefault()) return;
  file.SelectGroup(kFrameGeometryGroup);
  file.WriteText(kFrameGeometryKey, FrameGeometryText(frame).toStdString());
  file.Flush();
}

bool LoadFrameGeometry(QWidget& frame) {
  ProfileFile file;
  if (!file.OpenDefault()) return false;
  file.SelectGroup(kFrameGeometryGroup);
  const std::optional<std::string> text = file.ReadText(kFrameGeometryKey);
  if (!text) return false;
  return RestoreFrameGeometry(frame, QByteArray::fromBase64(QByteArray::fromStdString(*text)));
}

}  // namespace zh
